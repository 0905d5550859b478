/*
 * Runs a search over the logged features and the basemap layers and acts on the chosen hit.
 * OnInitDialog fills the feature box, FillAttributes follows its selection, and OnAttributeChanged
 * switches between text and range entry. OnFind turns the fields into one CFeatureFilter and fills
 * m_Results, and each list row carries an index into that vector. The go-to, edit and view
 * commands reach their hit through SelectedResult, so m_Results and the rows have to be rebuilt
 * together. Basemap and map access goes through the functions in FindServices, each of which may
 * be empty.
 */
#include "logging/CFindDlg.h"

#include "foundation/FileHelpers.h"

#include "logging/CLoggedDataDlgs.h"
#include "logging/LoggingApp.h"

#include "project/COrvaFieldDoc.h"
#include "project/CFeatureFilter.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include "foundation/MessageDialogs.h"

#include <algorithm>
#include <cwchar>

namespace
{
// The cap counts logged features and layer records together, not each kind on its own.
constexpr int kMaxResults = 100;

// Compares without case and gives the first match, or -1, which OnInitDialog takes to mean that a
// remembered entry no longer exists.
int FindExact(CComboBox& combo, const CString& text)
{
    for (int i = 0; i < combo.GetCount(); ++i)
    {
        CString item;
        combo.GetLBText(i, item);
        if (item.CompareNoCase(text) == 0)
            return i;
    }
    return -1;
}

// The id has to exist in the dialog template, because the pointer is dereferenced at once; Enable
// and Show accept a missing control.
CComboBox& Combo(CWnd* dlg, int id)
{
    return *static_cast<CComboBox*>(dlg->GetDlgItem(id));
}

void Enable(CWnd* dlg, int id, bool on)
{
    if (CWnd* w = dlg->GetDlgItem(id))
        w->EnableWindow(on);
}

void Show(CWnd* dlg, int id, bool on)
{
    if (CWnd* w = dlg->GetDlgItem(id))
        w->ShowWindow(on ? SW_SHOW : SW_HIDE);
}
} // namespace

// One shared instance, created on the first call. Its functions start empty, which is why callers
// test each one before using it.
CFindServices& FindServices()
{
    static CFindServices services;
    return services;
}

BEGIN_MESSAGE_MAP(CFindDlg, CStackDialog)
ON_CBN_SELCHANGE(IDC_FIND_FEATURE, &CFindDlg::OnFeatureChanged)
ON_CBN_SELCHANGE(IDC_FIND_ATTRIBUTE, &CFindDlg::OnAttributeChanged)
ON_BN_CLICKED(IDC_FIND_FIND, &CFindDlg::OnFind)
ON_BN_CLICKED(IDC_FIND_GOTO, &CFindDlg::OnGoTo)
ON_BN_CLICKED(IDC_FIND_NEXT, &CFindDlg::OnGoTo)
ON_BN_CLICKED(IDC_FIND_EDIT, &CFindDlg::OnEdit)
ON_BN_CLICKED(IDC_FIND_VIEW, &CFindDlg::OnView)
ON_NOTIFY(NM_CLICK, IDC_FIND_LIST, &CFindDlg::OnListTap)
ON_NOTIFY(NM_DBLCLK, IDC_FIND_LIST, &CFindDlg::OnListDoubleTap)
END_MESSAGE_MAP()

CFindDlg::CFindDlg(CWnd* parent, bool selectMode) : CStackDialog(IDD_FIND, parent), m_bSelectMode(selectMode)
{
    // The docked attribute setting is saved before it is forced on, because the destructor puts
    // the saved value back. Without a getter the saved value stays false.
    RegisterLoggingResources();
    CFindServices& services = FindServices();
    if (services.getDockedAttr)
        m_bSavedDocked = services.getDockedAttr();
    if (services.setDockedAttr)
        services.setDockedAttr(true);
}

// Restoring happens when the dialog object dies, not when its window closes, so the setting stays
// on while a caller still reads the found item from the object.
CFindDlg::~CFindDlg()
{
    if (FindServices().setDockedAttr)
        FindServices().setDockedAttr(m_bSavedDocked);
}

void CFindDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIND_TEXT, m_strFindText);
    // OnAttributeChanged enables both range fields only for a numeric attribute. In a text search
    // they are left unread, so their content cannot fail the exchange and m_dFrom and m_dTo keep
    // their values.
    if (GetDlgItem(IDC_FIND_FROM)->IsWindowEnabled())
    {
        DDX_Text(pDX, IDC_FIND_FROM, m_dFrom);
        DDX_Text(pDX, IDC_FIND_TO, m_dTo);
    }
}

BOOL CFindDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FIND_LIST, this);
    // The Find button shows icon 320 in place of its text.
    GetDlgItem(IDC_FIND_FIND)->SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(LoadSmallIcon(320)));
    CComboBox& features = Combo(this, IDC_FIND_FEATURE);
    // The item data tells OnFind where to search: 0 is everything, 1 logged features only, 2
    // basemap layers only.
    features.SetItemData(features.AddString(LoggingString(IDS_ALL_FEATURES)), 0);
    std::vector<CString> seen;
    if (COrvaFieldDoc* doc = LoggingApp().GetDoc())
        for (auto& entry : doc->m_Features)
        {
            CUdfFeatureRecord* feature = entry.second;
            if (!feature || !doc->m_Filter.Accepts(*feature))
                continue;
            // Each name is listed once, ignoring case: with features named Tree, tree and Road the
            // box gets Tree and Road.
            if (std::any_of(seen.begin(), seen.end(), [&](const CString& s) { return s.CompareNoCase(feature->m_strName) == 0; }))
                continue;
            seen.push_back(feature->m_strName);
            features.SetItemData(features.AddString(feature->m_strName), 1);
        }
    if (FindServices().layers)
        m_Layers = FindServices().layers();
    for (const CFindLayer& layer : m_Layers)
        features.SetItemData(features.AddString(layer.name), 2);
    features.SetCurSel(0);
    FillAttributes();
    // This has to follow FillAttributes, which ends in OnAttributeChanged and may have enabled the
    // range fields. The text field stays usable because the first attribute entry counts as text.
    for (int id : {IDC_FIND_ATTRIBUTE, IDC_FIND_FROM, IDC_FIND_TO, IDC_FIND_EDIT, IDC_FIND_GOTO, IDC_FIND_LIST,
                   IDC_FIND_VIEW})
        Enable(this, id, false);
    m_List.InsertColumn(0, LoggingString(IDS_NAME_COLUMN), LVCFMT_LEFT, 100);
    m_List.InsertColumn(1, LoggingString(IDS_FIND_ID_COLUMN), LVCFMT_LEFT, 40);
    m_List.ModifyStyle(0, LVS_SHOWSELALWAYS);
    m_List.AutoSizeColumns();
    // The last search, where its entries still exist.
    CLoggingApp& app = LoggingApp();
    // The saved name may also be that of the all-features entry, so index 0 is a valid hit and
    // only -1 skips the restore.
    const int feature = FindExact(features, app.GetProfileString(L"FndFeat", L""));
    if (feature >= 0)
    {
        features.SetCurSel(feature);
        FillAttributes();
        CComboBox& attributes = Combo(this, IDC_FIND_ATTRIBUTE);
        Enable(this, IDC_FIND_ATTRIBUTE, attributes.GetCount() > 0);
        const int attribute = FindExact(attributes, app.GetProfileString(L"FndAttr", L""));
        if (attribute >= 0)
        {
            attributes.SetCurSel(attribute);
            // SetCurSel sends no selection-change notification, so the handler is called by hand;
            // otherwise the range and text fields would not match the restored attribute.
            OnAttributeChanged();
            SetDlgItemText(IDC_FIND_TEXT, app.GetProfileString(L"FndText", L""));
            SetDlgItemText(IDC_FIND_FROM, app.GetProfileString(L"FndFrom", L""));
            SetDlgItemText(IDC_FIND_TO, app.GetProfileString(L"FndTo", L""));
        }
    }
    // In select mode the Next button stands in for Go To; both are mapped to OnGoTo. It stays
    // disabled until a row is tapped.
    if (m_bSelectMode)
    {
        for (int id : {IDC_FIND_EDIT, IDC_FIND_GOTO, IDC_FIND_VIEW, IDOK})
            Show(this, id, false);
        Enable(this, IDC_FIND_NEXT, false);
    }
    else
        Show(this, IDC_FIND_NEXT, false);
    return TRUE;
}

// Rebuilds the attribute box for the selected feature. The item data is the value kind: 2 makes
// OnAttributeChanged offer a range, anything else a text. Entry 0 is always the all-attributes
// entry, which OnFind relies on when it sets an attribute name only for a selection above 0.
void CFindDlg::FillAttributes()
{
    CComboBox& attributes = Combo(this, IDC_FIND_ATTRIBUTE);
    attributes.ResetContent();
    attributes.SetItemData(attributes.AddString(LoggingString(IDS_ALL_ATTRIBUTES)), 1);
    CComboBox& features = Combo(this, IDC_FIND_FEATURE);
    const int sel = features.GetCurSel();
    if (sel <= 0)
    {
        attributes.SetCurSel(0);
        OnAttributeChanged();
        return;
    }
    CString name;
    features.GetLBText(sel, name);
    const CFeatureType* type = nullptr;
    // A feature type of the project is looked for first; the layers are consulted only when no
    // type has this name.
    for (const auto& [key, t] : GetProjectApp().m_Features)
        if (t && t->m_strName == name)
        {
            type = t;
            break;
        }
    if (type)
        for (const CAttributeDef* def : type->m_Attributes)
            attributes.SetItemData(attributes.AddString(def->m_strName), def->m_nKind);
    else
        for (const CFindLayer& layer : m_Layers)
            if (layer.name == name)
            {
                for (size_t i = 0; i < layer.fields.size(); ++i)
                {
                    // A field without a type counts as text, and types 2 and 3 both become the
                    // numeric kind 2. Four fields with types 0, 2, 3 and a missing one get the
                    // kinds 1, 2, 2 and 1.
                    const int t = i < layer.fieldTypes.size() ? layer.fieldTypes[i] : 1;
                    attributes.SetItemData(attributes.AddString(layer.fields[i]), t == 2 || t == 3 ? 2 : 1);
                }
                break;
            }
    // Preselects the first real attribute when there is one, else the all-attributes entry.
    attributes.SetCurSel(attributes.GetCount() > 1 ? 1 : 0);
    OnAttributeChanged();
}

void CFindDlg::OnFeatureChanged()
{
    FillAttributes();
    Enable(this, IDC_FIND_ATTRIBUTE, true);
}

void CFindDlg::OnAttributeChanged()
{
    CComboBox& attributes = Combo(this, IDC_FIND_ATTRIBUTE);
    const int sel = attributes.GetCurSel();
    const bool number = sel >= 0 && attributes.GetItemData(sel) == 2;
    Enable(this, IDC_FIND_FROM, number);
    Enable(this, IDC_FIND_TO, number);
    Enable(this, IDC_FIND_TEXT, !number);
}

// Collects hits from the features and then the layers, sorts them by name and refills the list.
// The sort is stable, so hits with equal names keep the order found: features before layer
// records, and records in the order their layer gave them. A field that fails the exchange ends
// the search before the old results are touched.
void CFindDlg::OnFind()
{
    if (!UpdateData(TRUE))
        return;
    CComboBox& features = Combo(this, IDC_FIND_FEATURE);
    CComboBox& attributes = Combo(this, IDC_FIND_ATTRIBUTE);
    const int fsel = features.GetCurSel();
    const int asel = attributes.GetCurSel();
    CFeatureFilter search;
    search.m_bEnabled = true;
    search.m_nFlags = CFeatureFilter::FILTER_ALL_KINDS | CFeatureFilter::FILTER_NO_CASE | CFeatureFilter::FILTER_CONTAINS;
    bool logged = true, layers = true;
    CString featureText, attributeText;
    // With the first entry selected no name is added and both flags stay true, so everything is
    // searched.
    if (fsel > 0)
    {
        features.GetLBText(fsel, featureText);
        search.AddName(featureText);
        logged = features.GetItemData(fsel) == 1;
        layers = features.GetItemData(fsel) == 2;
    }
    else if (fsel == 0)
        features.GetLBText(0, featureText);
    if (asel >= 0)
        attributes.GetLBText(asel, attributeText);
    if (asel > 0)
        search.SetAttributeName(attributeText);
    // The limits may be typed in either order: from 20 to 5 searches 5 to 20.
    if (asel >= 0 && attributes.GetItemData(asel) == 2)
        search.SetValueRange(std::min(m_dFrom, m_dTo), std::max(m_dFrom, m_dTo));
    else
        search.SetValueText(m_strFindText);

    m_Results.clear();
    m_List.DeleteAllItems();
    bool capped = false;
    // The hit after the hundredth sets capped and is dropped, so exactly 100 hits give no message.
    // The false result lets the record loop stop early.
    auto add = [&](CFindResult result)
    {
        if (static_cast<int>(m_Results.size()) >= kMaxResults)
        {
            capped = true;
            return false;
        }
        m_Results.push_back(std::move(result));
        return true;
    };
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    if (logged && doc)
        for (auto& [id, feature] : doc->m_Features)
        {
            // A feature hidden by the document's own filter is not found even when it matches the
            // search.
            if (capped || !feature || !doc->m_Filter.Accepts(*feature) || !search.Accepts(*feature))
                continue;
            add({1, feature->GetId().Value(), feature, feature->m_strName});
        }
    if (layers)
        for (const CFindLayer& layer : m_Layers)
        {
            std::vector<int> records;
            if (capped || !layer.find || !layer.find(search, records))
                continue;
            for (int record : records)
                if (!add({2, static_cast<std::uint32_t>(record), layer.layer, layer.name}))
                    break;
        }
    if (capped)
    {
        CString text;
        text.Format(LoggingString(IDS_TOO_MANY_FOUND), kMaxResults);
        ShowMessage(text);
    }
    // The list keeps its rows sorted by name.
    std::stable_sort(m_Results.begin(), m_Results.end(),
                     [](const CFindResult& a, const CFindResult& b) { return a.name.CompareNoCase(b.name) < 0; });
    for (size_t i = 0; i < m_Results.size(); ++i)
    {
        const int row = m_List.InsertItem(static_cast<int>(i), m_Results[i].name);
        CString id;
        id.Format(L"%d", static_cast<int>(m_Results[i].id));
        m_List.SetItemText(row, 1, id);
        // SelectedResult reads this index back, so m_Results must not be reordered while the rows
        // stand.
        m_List.SetItemData(row, static_cast<DWORD_PTR>(i));
    }
    m_List.AutoSizeColumns();
    Enable(this, IDC_FIND_LIST, true);
    // The refilled list has no selection, so the commands wait for the next tap in OnListTap.
    for (int id : {IDC_FIND_EDIT, IDC_FIND_GOTO, IDC_FIND_VIEW, IDC_FIND_NEXT})
        Enable(this, id, false);
    CLoggingApp& app = LoggingApp();
    app.WriteProfileString(L"FndFeat", featureText);
    app.WriteProfileString(L"FndAttr", attributeText);
    CString text;
    // The texts are taken from the controls, not from the members, so the next opening shows them
    // just as they were typed.
    GetDlgItemText(IDC_FIND_TEXT, text);
    app.WriteProfileString(L"FndText", text);
    GetDlgItemText(IDC_FIND_FROM, text);
    app.WriteProfileString(L"FndFrom", text);
    GetDlgItemText(IDC_FIND_TO, text);
    app.WriteProfileString(L"FndTo", text);
}

// The pointer leads into m_Results and is valid only until the next search refills it. The
// deletion test reads the record itself, so a record marked deleted has to be still in memory.
CFindResult* CFindDlg::SelectedResult()
{
    const int row = m_List.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return nullptr;
    const size_t index = static_cast<size_t>(m_List.GetItemData(row));
    if (index >= m_Results.size() || !m_Results[index].object)
        return nullptr;
    // A feature found may have been deleted since (by a resident script's handler, while the
    // list stood open): its row no longer refers to it.
    CFindResult& result = m_Results[index];
    if (result.kind == 1 && static_cast<const CUdfFeatureRecord*>(result.object)->IsDeleted())
    {
        // With the object cleared, later uses of this row end at the null test above without
        // repeating the message.
        result.object = nullptr;
        ShowMessage(LoggingString(IDS_FEATURE_GONE));
        return nullptr;
    }
    return &result;
}

void CFindDlg::OnListTap(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CFindResult* result = SelectedResult();
    if (!result)
        return;
    if (m_bSelectMode)
        Enable(this, IDC_FIND_NEXT, true);
    else
    {
        Enable(this, IDC_FIND_EDIT, result->kind == 1);
        Enable(this, IDC_FIND_GOTO, true);
        Enable(this, IDC_FIND_VIEW, true);
    }
}

void CFindDlg::OnListDoubleTap(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnEdit();
}

// Leaves the choice in m_pFoundFeature, or in m_pFoundLayer and m_pFoundElement, for the caller to
// read after the dialog closes. The element stays null when no go-to service is set.
void CFindDlg::OnGoTo()
{
    CFindResult* result = SelectedResult();
    if (!result)
        return;
    CFindServices& services = FindServices();
    if (result->kind == 1)
    {
        m_pFoundFeature = static_cast<CUdfFeatureRecord*>(result->object);
        if (services.goToFeature)
            services.goToFeature(m_pFoundFeature);
    }
    else
    {
        m_pFoundLayer = result->object;
        m_pFoundElement = services.goToRecord ? services.goToRecord(result->object, static_cast<int>(result->id))
                                              : nullptr;
    }
    EndDialog(IDOK);
}

// Basemap records are ignored. After a deletion all results are checked, not only the opened one,
// because other listed features may be marked deleted by then.
void CFindDlg::OnEdit()
{
    CFindResult* result = SelectedResult();
    if (!result || result->kind != 1)
        return;
    CLoggedDataInfoDlg info(static_cast<CUdfFeatureRecord*>(result->object), true, this);
    info.DoModal();
    // A deleted feature is gone: its row no longer refers to it.
    if (info.WasDeleted())
        for (CFindResult& r : m_Results)
            if (r.kind == 1 && r.object && static_cast<const CUdfFeatureRecord*>(r.object)->IsDeleted())
                r.object = nullptr;
}

void CFindDlg::OnView()
{
    CFindResult* result = SelectedResult();
    if (!result || !FindServices().showRecordInfo)
        return;
    // SelectedResult returns an element of m_Results, so the pointer difference is its index: the
    // third element gives 2.
    const int current = static_cast<int>(result - m_Results.data());
    const int shown = FindServices().showRecordInfo(m_Results, current);
    // An index out of range, or the one already selected, leaves the selection alone.
    if (shown < 0 || shown >= static_cast<int>(m_Results.size()) || shown == current)
        return;
    for (int row = 0; row < m_List.GetItemCount(); ++row)
        if (static_cast<int>(m_List.GetItemData(row)) == shown)
        {
            m_List.DeselectAll();
            m_List.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_List.EnsureVisible(row, FALSE);
        }
}

// Closes without reading the fields, so a half-typed range number cannot keep the dialog open.
void CFindDlg::OnOK()
{
    EndDialog(IDOK);
}
