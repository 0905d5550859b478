// The layer information file of a basemap file (".bli"): a compound file in the storage folder's
// "Bli" folder with one stream per numbered field (file name, size and time of the basemap file,
// linear units, coordinate system, preview, extents, display, zoom and label settings) and an empty
// header stream. Opened lazily and exclusively: while one object holds a file open, another object
// on the same file cannot open it. Also: the older ".dat" record it imports, the ".PRJ" or
// ".shp.xml" beside a basemap file, and the record the layer database lists.
#pragma once

#include "foundation/CStorageFile.h"

#include "coordsys/CCoordSysRef.h"
#include "core/CString.h"
#include "geometry/CBoundingBox.h"

#include <cstdint>
#include <string>
#include <vector>

class CVectorLayer;
class CWktBase;
struct MifCoordSys;

enum LAYER_INFO_FIELD
{
    BLI_VERSION = 0,
    BLI_FILE_NAME = 1,
    BLI_FILE_SIZE = 2,
    BLI_FILE_TIME = 3,
    BLI_LINEAR_UNITS = 4,
    BLI_COORD_SYS = 5,
    BLI_COORD_SYS_NAME = 6,
    BLI_PREVIEW = 7,
    BLI_EXTENTS = 8,
    BLI_DISPLAY = 9,
    BLI_ZOOM_LIMITS = 10,
    BLI_LABEL_SETTINGS = 11,
    BLI_LABEL_FIELD = 12
};

// The record of one layer information file as the layer database lists it.
class CLayerInfo
{
public:
    CLayerInfo() { Reset(); }
    void Reset();

    CString m_strInfoPath;
    CBoundingBox m_Extents;
    int32_t m_nUnits = 14;
    CCoordSysRef m_CoordSys;
    CString m_strFileName;
    int32_t m_nFileSize = 0;
    bool m_bShown = false;
};

// Path rules: kind 0 (and 2) the layer information file, kind 1 the older ".dat" record.
CString BuildLayerInfoFolder(int kind);
CString GetLayerInfoExtension(int kind);
CString BuildLayerInfoPath(const CString& basemapPath, int kind);
bool LayerInfoFileExists(const CString& basemapPath);
CString FormatStreamName(int field);

class CLayerInfoFile
{
public:
    CLayerInfoFile(const CString& path, bool noImport);
    CLayerInfoFile(const CLayerInfoFile&) = delete;
    CLayerInfoFile& operator=(const CLayerInfoFile&) = delete;
    virtual ~CLayerInfoFile();

    void SetPath(const CString& path);
    bool OpenForRead();
    bool OpenForWrite();
    bool Create();
    // Writes the changes back and gives up the file; false when they could not be written. A file
    // this object created that could not be written is removed again, so that it never stands
    // half made in the way of a later write.
    bool Close();

    bool ReadInt(int field, int32_t& value);
    bool ReadBlock(int field, void* buffer, uint32_t& size);
    bool ReadString(int field, CString& text);
    bool WriteInt(int field, int32_t value);
    bool WriteBlock(int field, const void* data, uint32_t size);
    bool WriteString(int field, const CString& text);
    bool DeleteField(int field);

    bool ReadFileName(CString& name);
    bool ReadFileSize(int32_t& size);
    bool WriteFileStatus();
    // 0 unchanged, 1 changed size (or none recorded), 2 the basemap file does not exist.
    int CheckFileStatus();
    bool GetLinearUnits(int32_t& units);
    bool WriteLinearUnits(int32_t units);
    // The table factor of the linear unit; without a stored unit, when the file's own unit (its
    // projection file's, its CoordSys's) is outside the table, that unit's own length.
    bool GetUnitsFactor(double& factor);
    // Whether the layer has a unit of its own: a stored one, or its file's (in the table or not).
    bool HasOwnUnit();
    bool GetCoordSys(CCoordSysRef& setting);
    // The layer's coordinate system as its own file writes it, for comparing by what it is: the
    // projection file's text, or the PROJ definition of an interchange file's CoordSys. False
    // (and empty) when the layer's information file stores a system of its own, or the file names
    // none this program can read.
    bool GetCoordSysDefinition(std::string& definition);
    // The CoordSys clause of the header of a ".MIF" basemap file; false for another file.
    // Metres per unit of the file's own system (projection file, else CoordSys); 0 for none.
    double FileUnitMetres();
    bool ReadMifCoordSys(MifCoordSys& coordSys) const;
    bool WriteCoordSys(const CCoordSysRef& setting);
    // The parsed projection text beside the basemap file (the caller deletes it), or null.
    CWktBase* ReadPrjFile();
    bool ReadPreview(uint32_t size, void* buffer);
    bool WritePreview(uint32_t size, const void* data);
    bool DeletePreview();
    bool ReadExtents(CBoundingBox& box);
    bool WriteExtents(const CBoundingBox& box);
    bool ReadDisplay(CVectorLayer& layer);
    bool WriteDisplay(const CVectorLayer& layer);
    bool ReadZoomLimits(CVectorLayer& layer);
    bool WriteZoomLimits(const CVectorLayer& layer);
    bool ReadLabelSettings(CVectorLayer& layer);
    bool WriteLabelSettings(const CVectorLayer& layer);
    bool ReadLayerInfo(CLayerInfo& info);

    bool CheckHeader();
    bool CheckVersion();
    bool ImportDatFile(const CString& basemapPath);

    const CString& GetBasemapPath() const { return m_strBasemapPath; }
    const CString& GetInfoPath() const { return m_strInfoPath; }

    // Clears the once-per-run warning flags (tests only).
    static void ResetWarningsForTests();

private:
    bool OpenExisting(bool check);
    // The file exists but holds no element at all: a creation that was never written back.
    bool IsUnfinished() const;
    // Reads words of a settings field: only a read of exactly `count` words succeeds.
    bool ReadWords(int field, uint32_t* words, uint32_t count);
    bool WriteWords(int field, const uint32_t* words, uint32_t count);

    CStorageFile m_File;
    CString m_strBasemapPath;
    CString m_strInfoPath;
    bool m_bNoImport = false;
    bool m_bHeld = false;    // this object holds the exclusive claim on the information file
    bool m_bCreated = false; // the open file was created by this object and not yet written back
};

// The older ".dat" record: units name and coordinate-system description; false unless the file
// opens, is 216 bytes long at least and its version byte is 1.
bool ReadLayerDatFile(const CString& datPath, CString& unitsName, CString& coordSysDescription);
// The same on a byte buffer (fuzzing and tests).
bool ParseLayerDatRecord(const unsigned char* bytes, size_t size, bool unicode, CString& unitsName,
                         CString& coordSysDescription);
// Text of a projection file or of a ".shp.xml" (which one by `xml`): the projection text with the
// spaces removed, or an empty text.
CString ExtractPrjText(const std::vector<CString>& lines, bool xml);
// Parses a projection text (spaces removed) into its root node, or null.
CWktBase* ParsePrjText(const CString& text);
