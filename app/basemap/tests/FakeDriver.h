// A basemap driver of the tests, installed as the waypoint driver: it hands out the elements a
// test function makes, reports the progress the test sets, and can run a step of the test while
// the layer loads (a tap on the Cancel button, say).
#pragma once

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CBasemapFile.h"

#include <functional>
#include <vector>

class CFakeAttrTable : public CBasemapAttrTable
{
public:
    bool SetUpFields(const CString&) override { return true; }
    bool LoadRecord(uint32_t record) override { return record > 0; }
};

class CFakeDriver : public CBasemapFile
{
public:
    // make(i) gives element i (0-based), null for a read error; count elements in all.
    CFakeDriver(uint32_t count, std::function<CBasemapElement*(uint32_t)> make)
        : m_count(count), m_make(std::move(make))
    {
    }
    CBasemapElement* ReadNextElement() override
    {
        if (m_next >= m_count)
            return BasemapEndMarker();
        if (onRead)
            onRead(m_next);
        return m_make(m_next++);
    }
    bool Open(const CString& path) override
    {
        m_strPath = path;
        SetAttrTable(new CFakeAttrTable);
        return true;
    }
    bool Close() override { return true; }
    CBoundingBox& GetExtents(CBoundingBox& box) override
    {
        box = extents;
        return box;
    }
    CString GetExtension() override { return L".WAY"; }
    bool GetUnitsFactor(double& factor) override
    {
        factor = unitsFactor;
        return unitsFactor != 1.0;
    }
    int GetProgress() override
    {
        if (!progress.empty())
            return progress[std::min<size_t>(m_next ? m_next - 1 : 0, progress.size() - 1)];
        return m_count ? static_cast<int>(m_next * 100 / m_count) : 0;
    }
    CString GetTypeName() override { return L"Test"; }
    int GetFeatureKind() override { return 4; }
    bool IsLatLon() override { return latLon; }

    CBoundingBox extents;
    double unitsFactor = 1.0;
    bool latLon = false;
    std::vector<int> progress; // the percentage after element i was read
    std::function<void(uint32_t)> onRead;

private:
    uint32_t m_count;
    uint32_t m_next = 0;
    std::function<CBasemapElement*(uint32_t)> m_make;
};

// A line of the given points on the current heap.
inline CBasemapLine* MakeLine(std::initializer_list<std::pair<double, double>> points)
{
    auto* line = new CBasemapLine;
    line->ReservePoints(static_cast<uint32_t>(points.size()));
    for (const auto& p : points)
        line->AddPoint(p.first, p.second);
    return line;
}
