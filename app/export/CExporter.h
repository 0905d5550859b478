// The base of the five file exporters (text, PDR, CR5, DXF, shapefile): which logged features go
// out and in which order, how output files are named, grouped, opened, committed and listed,
// whether existing files are overwritten, how a logged position becomes export coordinates in the
// coordinate format and distance unit in force when the exporter was made, the description line
// of an export, and the counts that the caller reports. A format exporter writes bytes only.
//
// Files are written under a temporary name and take their own name only when complete, so a
// file that fails half way (a full card, a position that cannot be converted) leaves no partial
// file and the older file of that name as it was; only files really written are listed in m_Files
// and counted.
#pragma once

#include "export/CExportFile.h"
#include "export/ExportShell.h"
#include "geometry/CBoundingBox.h"
#include "project/CUdfFeatureRecord.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

class COrvaFieldDoc;

// One feature layout: a feature name with one attribute layout. The name is the feature name for
// the first layout of a name, then the feature name with "_1", "_2", ... (Tree, Tree_1, Tree_2).
class CFeatureLayout
{
public:
    CUdfFeatureRecord* m_pSample = nullptr;
    CString m_strFeatureName;
    int m_nIndex = 0;
    CString GetName() const;
};

// What the Export File Name prompt shows and gives back.
struct CExportFileNamePrompt
{
    CString strFileName; // proposed, then edited
    CString strFeatureName;
    CString strLastPoint;
    CString strPointCount;
    CString strSuffix;
    CString strFeatureType;
};

class CExporter
{
public:
    // The program's services: the open project, its path, the description texts.
    explicit CExporter(IExportShell& shell);
    virtual ~CExporter();
    CExporter(const CExporter&) = delete;
    CExporter& operator=(const CExporter&) = delete;

    // The export loops: false only for failures the user has not yet been told of.
    virtual bool ExportToOneFile();
    virtual bool Export();

    // Capabilities.
    virtual bool IsPointKind(int kind) const { return kind == UDF_KIND_POINT; }
    virtual bool WritesHeaderPerFeature() const { return false; }
    virtual bool UsesFeatureLayouts() const { return false; }
    virtual bool UsesExtents() const { return false; }
    // Whether features of one name and layout but of other kinds go into separate files (a
    // shapefile holds one shape type).
    virtual bool GroupsByKind() const { return false; }

    // Per-file and per-feature steps.
    virtual bool OpenFile(const CString& path);
    // Commits the file set (throws CFileException* when that fails).
    virtual void CloseFile();
    // Drops a file set that failed; the targets stay as they were.
    virtual void AbortFile();
    // Sees every feature that the file will hold before anything is written (a writer sizes its
    // fields from them); false fails the export.
    virtual bool PrepareFile(const std::vector<CUdfFeatureRecord*>& features);
    virtual bool BeginFile(CExportFile* file);
    [[nodiscard]] virtual bool WriteHeader(CUdfFeatureRecord* feature, CExportFile* file);
    virtual int WriteFeature(CUdfFeatureRecord* feature, CExportFile* file) = 0;
    virtual bool EndFile(CExportFile* file);
    virtual bool Finish(CExportFile* file);

    // The Export File Name prompt; false when the user cancels the whole export. The default
    // runs the Export File Name dialog.
    virtual bool PromptFileName(CExportFileNamePrompt& prompt);

    void SetFolder(const CString& folder) { m_strFolder = folder; }
    void SetFileName(const CString& name) { m_strFileName = name; }
    void SetSelection(BYTE* selection, int featureCount, int selectedCount, int lastFeatureId);
    void SetFileOptions(bool prompt, bool overwrite);
    int GetTotalPoints() const { return m_nTotalPoints; }
    int GetFileCount() const { return m_nFileCount; }
    // The export failed on a write of its file and said so ("Write Error" and the file).
    bool WriteErrorTold() const { return m_bWriteErrorTold; }
    int GetCoordFormat() const { return m_nCoordFormat; }
    int GetDistanceUnit() const { return m_nDistanceUnit; }
    const CString& GetExtension() const { return m_strExtension; }
    // Whether the files hold latitudes and longitudes (WGS 84 degrees) rather than grid values.
    virtual bool WritesGeographic() const { return m_nCoordFormat == 0; }
    // The UTM zone of the last grid conversion of the last export under the automatic zone
    // setting (negative in the south); 0 when none was made.
    int GetAutoZone() const { return m_nAutoZone; }

    // Services for the format exporters.
    bool ConvertPosition(double lat, double lon, double height, double& x, double& y, double& z) const;
    bool GetFeatureExtents(CBoundingBox& box, const CUdfFeatureRecord* feature) const;
    bool GetFeatureExtents(CBoundingBox& box, double& lowZ, double& highZ,
                           const CUdfFeatureRecord* feature) const;
    bool GetMetadataText(CString& text, bool withProjection) const;
    // What an export writes for an attribute value: its display text, without digit grouping;
    // a number with as many decimals as its stored value needs (at least the attribute's own), so
    // that a typed 1.75 leaves as 1.75 also where the attribute shows fewer decimals.
    static CString AttributeText(const CUdfAttributeRecord* value);
    // The decimals that write a number as stored: the fewest from minDecimals on whose text reads
    // back as the same value (at most 15).
    static int StoredDecimals(double value, int minDecimals);
    // The distance unit's name (strings of the unit table); empty for an unknown unit.
    static CString UnitName(int unit);
    COrvaFieldDoc* GetDocument() const;

    std::vector<CString> m_Files;
    // Writes a file's projection file whole under a temporary name and names it (false: none
    // written, any failure said), so that it takes its place together with the file's set: a
    // power cut never leaves a new set beside the projection file of an older one. Unset: the
    // export writes no projection file.
    std::function<bool(const CString& file, CString& temporary)> m_WriteProjection;

protected:
    // The projection file of the file as the set's commit takes it: (temporary, target), or none.
    std::vector<std::pair<CString, CString>> ProjectionOf(const CString& file);
    bool IsSelected(std::uint32_t id) const;
    CUdfFeatureRecord* SelectedFeature(std::uint32_t id) const;
    // Shows the write error of a file and drops the file set.
    void ReportWriteError(CFileException* e);

    IExportShell& m_Shell;
    std::unique_ptr<CExportFile> m_pFile;
    UINT m_nOpenFlags = 0;
    CString m_strFolder;
    CString m_strFileName;
    CString m_strExtension;
    int m_nCoordFormat = 0;
    int m_nDistanceUnit = 0;
    bool m_bPrompt = false;
    bool m_bOverwrite = false;
    BYTE* m_pSelection = nullptr;
    std::vector<CFeatureLayout> m_Layouts;
    std::vector<int> m_LayoutOfFeature; // index into m_Layouts by feature id, -1 none
    CBoundingBox m_Extents;
    int m_nLastFeatureId = 0;
    int m_nFileCount = 0;
    bool m_bWriteErrorTold = false;
    int m_nPointsInFile = 0;
    int m_nTotalPoints = 0;
    mutable int m_nAutoZone = 0;

private:
    // Whether the target may be written: true to write, false to skip; sets stop (and the
    // result) when the whole export ends.
    bool AskOverwrite(const CString& path, bool grouped, bool& stop, bool& result);
};

// The number of point records of a feature.
int GetPointCount(const CUdfFeatureRecord* feature);
