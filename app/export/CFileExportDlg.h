// The File Export dialog: the user picks a format, a folder or file name, the features and the
// export coordinate settings, and exports; a projection file is written beside every file
// written. While the dialog is open the application runs on the export set of coordinate and
// unit settings (profile keys with "_FileExport"); the project's own settings come back when it
// closes, however it is closed.
#pragma once

#include "export/ExportShell.h"
#include "foundation/CStackDialog.h"
#include "ui/Controls.h"

#include <memory>
#include <vector>

class CExporter;

// Writes "<file>.PRJ" beside every file, as 8-bit text whatever the program's text mode; each
// projection file replaces an older one only once it is complete. Files of latitudes and
// longitudes (geographic) get the WGS 84 geographic system; grid files the settings' coordinate
// system and distance unit, where the automatic UTM setting takes autoZone, the zone the export's
// conversions used (negative in the south). Messages as the File Export dialog shows them.
// Returns the number written.
int WriteProjectionFiles(const std::vector<CString>& files, const CExportSettings& settings, bool geographic,
                         int autoZone);

class CFileExportDlg : public CStackDialog
{
public:
    explicit CFileExportDlg(CWnd* pParent);
    ~CFileExportDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The exporter of a format index (0 text .. 4 PDR) with its stored options; null for another.
    static std::unique_ptr<CExporter> CreateExporter(int format);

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
    CExportSettings m_SavedSettings;
    bool m_bSwapped = false;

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

protected:
    void OnDestroy();
    void UpdateSettingTexts();
    DECLARE_MESSAGE_MAP()
};

// The main frame's Export command (32834): runs the File Export dialog modally.
void RunFileExportCommand(CWnd* pParent);
