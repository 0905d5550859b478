// The File Export dialog: the user picks a format, a folder or file name and the features, and
// exports; a projection file is written beside every file written. While it is open the
// application runs with a separate set of export settings (coordinate format, units, zone and
// user name, stored under the application's keys with "_FileExport" appended; the first visit
// starts from the project's own): the group "Project Settings Used" shows that set, the exporters
// follow it and the option dialogs' "Projections..." button edits it. When the dialog closes the
// export set is stored and the project's settings come back, as they were before the visit.
#pragma once

#include "export/ExportShell.h"
#include "foundation/CStackDialog.h"
#include "ui/Controls.h"

#include <memory>
#include <vector>

class CExporter;
class CWktProjCs;

// The projection files of one export: "<file>.PRJ", 8-bit text whatever the program's text mode.
// Files of latitudes and longitudes (geographic) get the WGS 84 geographic system; grid files the
// settings' coordinate system and distance unit, where the automatic UTM setting takes autoZone,
// the zone the export's conversions used (negative in the south). A system that the catalogue
// holds in metres only (a UTM zone in feet) is written in the export's unit with its false easting
// and northing in that unit. Messages as the File Export dialog shows them; a system that cannot
// be given is said once for the export.
class CExportProjection
{
public:
    CExportProjection(const CExportSettings& settings, bool geographic);
    ~CExportProjection();
    CExportProjection(const CExportProjection&) = delete;
    CExportProjection& operator=(const CExportProjection&) = delete;

    // Writes the file's projection file whole under its temporary name (TemporaryPathFor) and
    // gives that name back, for the caller to put in place; empty when none was written (said).
    CString WriteTemporary(const CString& file, int autoZone);

private:
    CExportSettings m_Settings;
    bool m_bGeographic;
    std::unique_ptr<CWktProjCs> m_pTree;
    int m_nTreeZone = 0;
    bool m_bCannot = false;
};

// Writes "<file>.PRJ" beside every file (as CExportProjection gives it); each projection file
// replaces an older one only once it is complete. Returns the number written.
int WriteProjectionFiles(const std::vector<CString>& files, const CExportSettings& settings, bool geographic,
                         int autoZone);

class CFileExportDlg : public CStackDialog
{
public:
    // The program's services: the open project, its folders and settings.
    CFileExportDlg(CWnd* pParent, IExportShell& shell);
    ~CFileExportDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The exporter of a format index (0 text .. 4 PDR) with its stored options; null for another.
    static std::unique_ptr<CExporter> CreateExporter(int format, IExportShell& shell);

    CComboBox m_FormatCombo;
    CString m_Folder;
    CString m_FileName;
    CString m_SelectedText;
    CString m_TotalText;
    int m_FileMode = -1;
    int m_Overwrite = 0;
    int m_Prompt = 0;
    CString m_CoordFormatText;
    CString m_UnitText;
    int m_FeatureCount = 0;
    int m_LastFeatureId = 0;
    int m_SelectedCount = 0;
    std::vector<BYTE> m_Selection;

    static CString s_ExportFolder;
    static CString s_OneFileName;
    static CString s_LastProjectTitle;

    void OnFormatChange();
    void OnOptions();
    void OnSelectFeatures();
    void OnSelectFolder();
    void OnFileModeChange();
    void OnFileNameKillFocus();
    void OnExport();

    void OnDestroy();

protected:
    IExportShell& m_Shell;
    void UpdateSettingTexts();
    // The project's settings while the export set is in the application.
    CExportSettingSet m_ProjectSettings;
    bool m_bExportSettingsIn = false;
    DECLARE_MESSAGE_MAP()
};

// The profile key (section "Persist") of the export set's copy of the user name. The key the
// application's own "Op" would give, "Op_FileExport", names the last file an export wrote, which
// scripts read.
extern const wchar_t kExportUserNameKey[];

// The main frame's Export command (32834): runs the File Export dialog modally.
void RunFileExportCommand(CWnd* pParent, IExportShell& shell);
