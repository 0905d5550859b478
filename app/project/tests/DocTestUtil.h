// Helpers of the document tests: a fresh application state with a data folder, message boxes
// answered from a script and recorded, and a listener that records hints.
#pragma once

#include "ProjectTestUtil.h"
#include "foundation/CBroadcastListener.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

#include <deque>
#include <string>
#include <vector>

namespace doctest
{
struct Hint
{
    UINT hint;
    LPARAM data;
};

class HintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override { hints.push_back({hint, data}); }
    int Count(UINT hint) const
    {
        int n = 0;
        for (const Hint& h : hints)
            n += h.hint == hint;
        return n;
    }
    std::vector<Hint> hints;
};

// Resets the application state to a data folder "\data" (and "\backup") and records every
// message box; answers come from the queue (IDNO when empty, IDOK for plain notices).
class AppFixture
{
public:
    AppFixture();
    ~AppFixture();
    // The messages shown, in order.
    std::vector<std::wstring> messages;
    std::deque<int> answers;
    bool Shown(const wchar_t* part) const;
    // A document with a new project "\data\<name>.UDF".
    void NewProject(COrvaFieldDoc& doc, const std::wstring& name);
    std::wstring chosenName;
};

// Makes a feature record with text attribute values (name, value pairs).
CUdfFeatureRecord* MakeFeature(const wchar_t* name, int kind,
                               const std::vector<std::pair<std::wstring, std::wstring>>& values = {});
CUdfPointRecord* MakePoint(const wchar_t* name, double lat, double lon, std::uint32_t time);
// Moves a logged point as the application's point relocation does: the record takes the new
// position and its stored copy is rewritten in place, marked moved; on a failed rewrite the
// record keeps its old position.
// A point's observation moved by the offsets (radians), as a relocation leaves it.
CPointObservation Moved(const CUdfPointRecord& point, double dLat, double dLon);
// Rewrites a point with an observation, as the program's relocation does.
bool RelocatePoint(COrvaFieldDoc& doc, CUdfPointRecord* point, const CPointObservation& to);
// Point ids of a feature, in list order.
std::vector<std::uint32_t> PointIds(const CUdfFeatureRecord* feature);
} // namespace doctest
