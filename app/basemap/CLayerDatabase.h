// The layer database: every layer information file of the storage folder as a record, a filter
// (coordinate system, position against the map view, membership in the current basemap), stepping
// through the shown records, deleting information files, setting units or the coordinate system of
// many at once, and searching folders for the layer files themselves. The filter options live in
// the profile section "Bli"; the Options dialog (2132) edits them.
#pragma once

#include "foundation/CFolderList.h"
#include "foundation/CStackDialog.h"

#include "basemap/CLayerInfoFile.h"

#include "core/Collections.h"
#include "core/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBasemap;
class CCoordSysRef;

class CLayerFindOptions
{
public:
    void Load();
    void Save() const;

    bool m_UseFilter = false;
    int32_t m_ViewFilter = 0;
    int32_t m_CoordSysFilter = 0;
    int32_t m_ListFilter = 0;
    bool m_AutoFind = false;
    bool m_SizeMatch = false;
    CFolderList m_Folders;
};

class CLayerDatabase
{
public:
    void Load();
    void ApplyFilter();
    bool MoveFirst();
    bool MoveNext();
    bool MovePrev();
    CLayerInfo* GetCurrent() const;
    void DeleteCurrent();
    void DeleteFiltered();
    // Write into the information files of every shown record. False when a write failed: the
    // records of the files that were not written keep their old values.
    bool SetUnits(int32_t units);
    bool SetCoordSys(const CCoordSysRef& setting);
    int FindLayerFiles();
    void GetFoundFiles(CStringArray& out) const { out.Copy(m_Found); }

    int GetRecordCount() const { return static_cast<int>(m_Records.size()); }
    int GetFilteredCount() const { return m_FilteredCount; }
    int GetCurrentIndex() const { return m_CurrentIndex; }
    bool IsLoaded() const { return m_Loaded; }
    CLayerFindOptions& GetOptions() { return m_Options; }
    bool IsShown(const CLayerInfo& info) const { return !m_Options.m_UseFilter || info.m_bShown; }
    CLayerInfo* GetRecord(int i) const { return m_Records[static_cast<size_t>(i)].get(); }

    CBasemap* m_Basemap = nullptr;

private:
    void RemoveAt(int index);

    std::vector<std::unique_ptr<CLayerInfo>> m_Records;
    int32_t m_FilteredCount = 0;
    bool m_Loaded = false;
    int m_Current = -1;
    int32_t m_CurrentIndex = 1;
    CLayerFindOptions m_Options;
    CStringArray m_Found;
};

// The "Options" dialog of the layer database.
class CLayerFindOptionsDlg : public CStackDialog
{
public:
    explicit CLayerFindOptionsDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CLayerFindOptions m_Options;
    int m_nView = 0;
    int m_nList = 0;
    int m_nCoordSys = 0;
    int m_bUseFilter = 0;
    int m_bAutoFind = 0;
    int m_bSizeMatch = 0;

protected:
    void OnSearchFolders();
    DECLARE_MESSAGE_MAP()
};
