// The Un-Pack Files dialog: lists a pack file's entries, decides where each goes by its
// destination kind, extracts with a progress window, re-targets the basemap configuration files
// it extracted and offers to open an extracted project. Targets are confined to the program's
// own folders inside the device root: a destination with ".." or one that does not start at the
// data folder is refused, and scripts, libraries and files of the program folder are written
// only when the user agrees to each, whatever the prompt setting. The pack file list dialog shows
// the packed files and their sizes.
#pragma once

#include "export/ExportShell.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include <cstdint>
#include <vector>

struct CPackEntry;

struct CUnpackRecord
{
    CString m_StorageName;
    CString m_PackedFileName;
    CString m_PackedName;
    CString m_FileName;
    CString m_TargetPath;
    // The unpacked size: the entry's "SIZE", or its data's length where that is 4 GiB or more.
    std::uint64_t m_Size = 0;
    std::uint32_t m_Time = 0;
    int m_Kind = 0;
    BYTE m_Exists = 0;
    BYTE m_Extract = 0;
    BYTE m_Extracted = 0;
    BYTE m_IsBasemap = 0;
    BYTE m_IsSavedViews = 0;
    // Set when the target lies outside the allowed folders; the entry is never written.
    BYTE m_Refused = 0;
    // Set when the entry's data is too long to be extracted (4 GiB or more); it is refused with the
    // reason when its turn comes.
    BYTE m_TooLong = 0;
    // Written only on an explicit Yes: scripts, libraries and program-folder files
    // (ConsentProgram), and files for the geodetic data folder (ConsentGeodeticData).
    enum
    {
        ConsentProgram = 1,
        ConsentGeodeticData = 2
    };
    BYTE m_NeedsConsent = 0;
};

class CUnpackFilesDlg : public CStackDialog
{
public:
    // The program's services: its folders, the re-targeting of basemap configurations and the
    // merge of saved map views.
    CUnpackFilesDlg(CWnd* pParent, IExportShell& shell);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    void SetPackFile(const CString& path) { m_PackPath = path; }
    CString GetProjectToOpen() const { return m_ProjectToOpen; }

    void LoadPack(const CString& path);
    void BuildRecord(CUnpackRecord& record, const CPackEntry& entry);
    void ResolveCollisions();
    void UpdateCounts();
    // Re-targets every extracted basemap configuration; the number rewritten.
    int RetargetConfigurations();
    // The folder a kind's files go to (with a trailing backslash); empty when the entry's
    // destination is refused.
    CString TargetFolder(int kind, const CString& destination) const;
    // Whether a target path lies inside one of the allowed folders.
    bool IsAllowedTarget(const CString& path) const;
    // Whether a target path lies in the geodetic data folder.
    bool IsGeodeticDataTarget(const CString& path) const;

    void OnSelectPack();
    void OnList();
    void OnSelectFolder();
    void OnOptionChange();
    void OnExtract();

    BYTE m_OpenProject = 0;
    CString m_PackPath;
    CString m_PackSizeText;
    CString m_BasemapFolder;
    int m_FileCount = 0;
    int m_ExistCount = 0;
    int m_ExtractCount = 0;
    int m_BasemapCount = 0;
    CString m_BasemapSizeText;
    CString m_ExtractSizeText;
    int m_ExtractBasemaps = 1;
    int m_FastSettings = 0;
    int m_SkipExisting = 1;
    int m_PromptMode = -1;
    std::vector<CUnpackRecord> m_Records;
    std::vector<CString> m_OldPaths;
    std::vector<CString> m_NewPaths;
    CString m_BasemapDir;
    CString m_ProjectToOpen;

protected:
    void OnDestroy();
    IExportShell& m_Shell;
    void SetTarget(CUnpackRecord& record, const CString& folder);
    DECLARE_MESSAGE_MAP()
};

class CPackageFileListDlg : public CStackDialog
{
public:
    explicit CPackageFileListDlg(CWnd* pParent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    const std::vector<CUnpackRecord>* m_pRecords = nullptr;
    CReportListCtrl m_FileList;
};

// Opening a pack file (extension "XPK"): runs the Un-Pack Files dialog on it; true with the
// project's path when the user chose to open the extracted project.
bool RunUnpackFiles(CWnd* pParent, IExportShell& shell, const CString& packPath, CString& projectToOpen);
