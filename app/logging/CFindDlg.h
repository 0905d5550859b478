// "Find": searches the logged features of the project and the records of the basemap layers for
// attribute values (a contained text or a numeric range), lists the results by name and id, and
// goes to a result, opens a logged feature in Logged Data Info or pages through the results in
// the Record Info dialog. In select mode it hands the chosen item to its caller.
#pragma once

#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include <functional>
#include <vector>

class CFeatureFilter;
class CUdfFeatureRecord;

// One result: a logged feature (kind 1, its id) or a basemap record (kind 2, its 1-based record
// number in the layer). A result whose feature was deleted keeps no object and is not used.
struct CFindResult
{
    int kind = 0;
    std::uint32_t id = 0;
    void* object = nullptr; // CUdfFeatureRecord*, or the layer
    CString name;
};

// A searchable basemap layer as the Find dialog sees it (loaded, shown, with an attribute table).
struct CFindLayer
{
    CString name;
    std::vector<CString> fields;
    std::vector<int> fieldTypes; // 0-4 as the layer's table has them
    void* layer = nullptr;
    // The layer's own search: the 1-based numbers of the matching records, in record order.
    std::function<bool(const CFeatureFilter& filter, std::vector<int>& records)> find;
};

// What the Find dialog reaches in the basemap, the map and the attributes subsystem.
struct CFindServices
{
    std::function<std::vector<CFindLayer>()> layers;
    // Record Info over all results starting at the current one; the index shown last.
    std::function<int(const std::vector<CFindResult>& results, int current)> showRecordInfo;
    // Go To: highlight and zoom to a logged feature; select and zoom to a layer's record (the
    // element, or null when the record has none).
    std::function<bool(CUdfFeatureRecord* feature)> goToFeature;
    std::function<void*(void* layer, int record)> goToRecord;
    // The docked-attribute-window setting ("DockedAttr").
    std::function<bool()> getDockedAttr;
    std::function<void(bool on)> setDockedAttr;
};
CFindServices& FindServices();

class CFindDlg : public CStackDialog
{
public:
    CFindDlg(CWnd* parent = nullptr, bool selectMode = false);
    ~CFindDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    void OnFeatureChanged();
    void OnAttributeChanged();
    void OnFind();
    void OnGoTo();
    void OnEdit();
    void OnView();
    // The result of the selected row, or null (also for a row whose feature was deleted: the
    // first time the row is used that is said).
    CFindResult* SelectedResult();

    double m_dFrom = 0.0, m_dTo = 0.0;
    CString m_strFindText;
    CReportListCtrl m_List;
    std::vector<CFindResult> m_Results; // in display order
    std::vector<CFindLayer> m_Layers;
    CUdfFeatureRecord* m_pFoundFeature = nullptr;
    void* m_pFoundElement = nullptr;
    void* m_pFoundLayer = nullptr;
    bool m_bSelectMode;
    bool m_bSavedDocked = false;

protected:
    void FillAttributes();
    void OnListTap(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListDoubleTap(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};
