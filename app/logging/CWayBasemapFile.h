// ".WAY" waypoint files as vector basemap layers: the format driver reads the file through the
// waypoint-file library and makes a styled point of every waypoint and a styled line of every
// route; its attribute table gives each element's "Name" and "Description".
#pragma once

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFile.h"
#include "geometry/CBoundingBox.h"

#include <cstdint>
#include <map>
#include <memory>

class CBasemapElement;
class CCADElement;
class CPoint2D;
class CWayPointFile;

// The two texts of one element.
class CWayAttrRecord
{
public:
    CBasemapAttrValue m_Name;
    CBasemapAttrValue m_Description;
};

class CWayAttrTable : public CBasemapAttrTable
{
public:
    CWayAttrTable() = default;
    ~CWayAttrTable() override;

    bool SetUpFields(const CString& name) override;
    // The value of "Name" or "Description" (any letter case) of an element; false for an
    // element or a field that does not exist.
    bool FormatValue(CString& out, uint32_t record, const CString& fieldName) override;
    bool LoadRecord(uint32_t record) override;
    int GetFieldType(const CString& fieldName) override;
    bool HasTable() override { return true; }

    // Stores the texts of an element under its number (the table owns the record); a number
    // that is already there gets the new texts.
    void AddRecord(uint32_t record, const CString& name, const CString& description);
    std::size_t GetRecordTotal() const { return m_Records.size(); }

private:
    void SetStandardFields();
    // Element numbers are 32-bit, so files of more than 65535 elements keep one record each.
    std::map<uint32_t, std::unique_ptr<CWayAttrRecord>> m_Records;
};

class CWayBasemapFile : public CBasemapFile
{
public:
    CWayBasemapFile();
    ~CWayBasemapFile() override;

    // The next element; features of kinds a waypoint layer does not show are skipped. The end
    // marker at the end of the file.
    CBasemapElement* ReadNextElement() override;
    bool Open(const CString& path) override;
    bool Close() override;
    CBoundingBox& GetExtents(CBoundingBox& box) override;
    CString GetExtension() override { return L".WAY"; }
    int GetProgress() override;
    CString GetTypeName() override { return L"WAY"; }
    int GetFeatureKind() override { return BM_FEATURES_POINTS; }

private:
    // The basemap element of a feature: a styled line for a route, a styled point for a
    // waypoint, null for any other kind.
    CBasemapElement* MakeElement(const CCADElement& feature);
    // A library point in layer coordinates: in a latitude/longitude layer the packed
    // degrees-minutes-seconds (times 100) become degrees, longitude as X and latitude as Y.
    void ConvertPoint(const CPoint2D& in, double& x, double& y) const;

    std::unique_ptr<CWayPointFile> m_File;
    CWayAttrTable* m_pTable = nullptr; // made by Open, taken over by the layer
    CBoundingBox m_Extents;
    int32_t m_nElements = 0;
    bool m_bNoted = false; // the lines passed over were noted
    bool m_bLatLon = false;
};

// A new driver for the basemap's waypoint-file slot (CBasemapServices::CreateWaypointDriver).
CBasemapFile* CreateWayBasemapFile();
