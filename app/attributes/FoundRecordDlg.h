// "Record Info" for the entries the Find dialog found: pages through logged features and basemap
// elements, showing each one's properties in a list and on a small map.
#pragma once

#include "attributes/CIconButton.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"
#include "mapcontrol/CMapControl.h"

#include <functional>
#include <utility>
#include <vector>

class IMapElement;

// One entry found: kind 1 a logged feature (object: its CUdfFeatureRecord), kind 2 a basemap
// element (object: its layer; element: its number in the layer).
struct CFoundEntry
{
    int kind = 0;
    uint32_t element = 0;
    void* object = nullptr;
};

// What the dialog needs of the application and the basemap; the program binds it to its
// follow-GPS setting, its basemap and vector layers.
struct CFoundRecordEnvironment
{
    std::function<bool()> getFollowGps;
    std::function<void(bool)> setFollowGps;
    std::function<void(bool)> setForceFeatureLabels;
    std::function<bool(void* layer, uint32_t element, std::vector<std::pair<CString, CString>>& pairs)>
        loadRecord;
    std::function<CString(void* layer)> layerName;
    std::function<const IMapElement*(void* layer, uint32_t element)> getElement;
    std::function<void(const IMapElement* element, void* layer)> setSelection;
};
CFoundRecordEnvironment& FoundRecordEnvironment();

class CFoundRecordDlg : public CStackDialog
{
public:
    explicit CFoundRecordDlg(CWnd* parent);
    // The entries (not owned) and the one to show first (one of them).
    void SetRecords(std::vector<CFoundEntry*>* entries, CFoundEntry* first);
    // The entry shown when the dialog ended.
    CFoundEntry* GetResultEntry() const { return m_pShown; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void ShowNext();
    void ShowPrevious();

    CReportListCtrl m_List;
    CIconButton m_Previous;
    CIconButton m_Next;
    CMapControl m_Map;

protected:
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    void ShowCurrent();
    void Finish(int result);
    void AddRow(const CString& name, const CString& value);

    std::vector<CFoundEntry*>* m_pEntries = nullptr;
    size_t m_nPosition = 0;
    bool m_bSavedFollow = false;
    CFoundEntry* m_pShown = nullptr;
};
