// Where the raw data logs put their marks: the project (the application's active document), and
// the ids the logging hints' feature and point records carry. Kept free of the GPS library's
// headers, which name the signal qualities as the project does.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <cstdint>
#include <functional>

class COrvaFieldDoc;

// The project the marks go to (the application's active document; none while no project is open).
class CRawLogProject
{
public:
    virtual ~CRawLogProject() = default;
    virtual bool HasDocument() = 0;
    virtual void AppendRawDataMark(const CString& name, DWORD featureId, DWORD pointId, DWORD timeOfWeek,
                                   DWORD week) = 0;
};

// The program's project: the document the getter returns when a mark is made.
class CActiveDocumentProject : public CRawLogProject
{
public:
    explicit CActiveDocumentProject(std::function<COrvaFieldDoc*()> activeDocument)
        : m_activeDocument(std::move(activeDocument))
    {
    }
    bool HasDocument() override;
    void AppendRawDataMark(const CString& name, DWORD featureId, DWORD pointId, DWORD timeOfWeek,
                           DWORD week) override;

private:
    std::function<COrvaFieldDoc*()> m_activeDocument;
};

// Update hints the logs listen to.
namespace rawlog
{
constexpr UINT kFeatureAdded = 16;
constexpr UINT kPointAdded = 17;
constexpr UINT kRawData = 23;
constexpr UINT kEphemeris = 24;
constexpr UINT kLogDialogOpened = 26;
constexpr UINT kLogDialogClosed = 27;
constexpr UINT kBinaryMessage = 30;
constexpr UINT kAutoPointLogged = 33;

// The point a site's mark names: for hint 16 (a feature added) the feature's first point, the
// one that started it; for hints 17 and 33 the point of the hint. False for other hints, without
// a record, for a feature without points, and for a point the hint does not announce as just
// logged at the receiver's own position (CUdfPointRecord::m_bLoggedAtReceiver).
bool LoggedPoint(UINT hint, LPARAM data, LPARAM& pointRecord);
// The feature and point ids of that point.
bool LoggedPointIds(UINT hint, LPARAM data, int& featureId, int& pointId);
// The ids and the time (seconds) of a point record.
void PointIds(LPARAM pointRecord, int& featureId, int& pointId);
int PointTime(LPARAM pointRecord);
} // namespace rawlog
