// The contract of a basemap format driver: the layer makes a driver by the file's extension,
// opens it, pulls elements until the end marker and takes over the attribute table the driver
// made. ReadNextElement answers a new element, null for a failure that abandons the load, or the
// end marker (BasemapEndMarker(), a sentinel object that is never deleted) at the end.
#pragma once

#include "core/CString.h"
#include "geometry/CBoundingBox.h"

#include <vector>

class CBasemapAttrTable;
class CBasemapElement;

// The end-of-file answer of ReadNextElement.
CBasemapElement* BasemapEndMarker();
inline bool IsBasemapEndMarker(const CBasemapElement* e)
{
    return e == BasemapEndMarker();
}

// Feature kinds of a whole file.
enum BASEMAP_FEATURE_KIND
{
    BM_FEATURES_UNKNOWN = 0,
    BM_FEATURES_POINTS = 1,
    BM_FEATURES_LINES = 2,
    BM_FEATURES_AREAS = 3,
    BM_FEATURES_MIXED = 4
};

class CBasemapFile
{
public:
    CBasemapFile() = default;
    CBasemapFile(const CBasemapFile&) = delete;
    CBasemapFile& operator=(const CBasemapFile&) = delete;
    virtual ~CBasemapFile();

    virtual CBasemapElement* ReadNextElement() = 0;
    virtual bool Open(const CString& path) = 0;
    virtual bool Close() = 0;
    virtual CBoundingBox& GetExtents(CBoundingBox& box) = 0;
    virtual CString GetExtension() = 0;
    // Metres per file unit from the layer information file: 1 and false when none are recorded.
    virtual bool GetUnitsFactor(double& factor);
    virtual int GetProgress() = 0;
    virtual CString GetTypeName() = 0;
    virtual int GetFeatureKind() = 0;
    // True when the layer information gives a latitude/longitude coordinate system.
    virtual bool IsLatLon();
    virtual bool CanEditAttributes() { return false; }

    // The attribute table made by Open; the layer takes it over after a successful Open. A driver
    // never deletes it; TakeAttrTable hands it over (null afterwards) and the driver's destructor
    // frees a table that nobody took.
    CBasemapAttrTable* TakeAttrTable();
    CBasemapAttrTable* PeekAttrTable() const { return m_pAttrTable; }
    // Why the file could not be opened or read to its end, in the words of its format library
    // (for example "Corrupt DXF file"); empty while nothing went wrong. The layer reports it with
    // the file's name.
    const CString& GetReadError() const { return m_strReadError; }
    // What the driver could not read and passed over while it read the rest (a damaged element, a
    // malformed line), in its own words: the layer says them once after the load, with the file's
    // name.
    const std::vector<CString>& GetLoadNotes() const { return m_LoadNotes; }

    CString m_strPath;

protected:
    // Drivers store the table they make here (a previous one is deleted).
    void SetAttrTable(CBasemapAttrTable* table);
    void FreeUntakenTable();
    void SetReadError(const CString& text) { m_strReadError = text; }
    void AddLoadNote(const CString& text) { m_LoadNotes.push_back(text); }
    CBasemapAttrTable* m_pAttrTable = nullptr;
    CString m_strReadError;
    std::vector<CString> m_LoadNotes;
};
