#include "attributes/CEditThemesDlg.h"

#include "basemapui/CTheme.h"
#include "basemapui/CThemeDialogs.h"
#include "basemapui/ThemeSettingsBridge.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureType.h"
#include "project/CMenuItemTree.h"
#include "res/FeatureCodesRes.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace
{
IEditThemesHost* g_pHost = nullptr;
} // namespace

IEditThemesHost& EditThemesHost()
{
    if (!g_pHost)
        throw std::logic_error("the Edit Themes dialog's host is not installed");
    return *g_pHost;
}

bool EditThemesHostInstalled()
{
    return g_pHost != nullptr;
}

void SetEditThemesHost(IEditThemesHost* host)
{
    g_pHost = host;
}

CString ThemeFileFor(const CString& dataFolder, const CString& featureName, const CString& attributeName)
{
    CString title = featureName + L"_" + attributeName;
    for (int i = 0; i < title.GetLength(); ++i)
        if (wcschr(L"\\/:*?\"<>|", title[i]))
            title.SetAt(i, L'_');
    CString folder = dataFolder;
    if (!folder.IsEmpty() && folder.Right(1) != L"\\")
        folder += L"\\";
    // A theme file of the same name already there belongs to another theme (of another feature
    // file with a feature and attribute of the same names): the new theme takes a name of its own.
    CString path = folder + title + L".thm";
    for (int n = 2; IsThemeFileTaken(path); ++n)
        path.Format(L"%s%s_%d.thm", static_cast<LPCTSTR>(folder), static_cast<LPCTSTR>(title), n);
    return path;
}

BEGIN_MESSAGE_MAP(CEditThemesDlg, CStackDialog)
ON_BN_CLICKED(IDC_ET_EDIT, &CEditThemesDlg::OnEdit)
ON_BN_CLICKED(IDC_ET_DELETE, &CEditThemesDlg::OnDelete)
ON_LBN_DBLCLK(IDC_ET_LIST, &CEditThemesDlg::OnListDblClk)
ON_LBN_SELCHANGE(IDC_ET_LIST, &CEditThemesDlg::OnSelChange)
END_MESSAGE_MAP()

CEditThemesDlg::CEditThemesDlg(CFeatureType& type, IEditThemesHost& host, CWnd* pParent)
    : CStackDialog(IDD_EDIT_THEMES, pParent), m_Type(type), m_Host(host)
{
    RegisterFeatureCodesResources();
}

BOOL CEditThemesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_ET_LIST, this);
    Fill(0);
    return TRUE;
}

// One row per attribute whose values a theme can classify (text, number, menu), in attribute
// order; a themed attribute is marked.
void CEditThemesDlg::Fill(int select)
{
    m_List.ResetContent();
    m_Listed.clear();
    for (CAttributeDef* attribute : m_Type.m_Attributes)
    {
        if (!attribute || GetThemeClassKind(static_cast<int>(attribute->m_nKind)) == 0)
            continue;
        CString text = attribute->m_strName;
        if (attribute->HasTheme())
            text += L"  (theme)";
        m_List.AddString(text);
        m_Listed.push_back(attribute);
    }
    if (!m_Listed.empty())
        m_List.SetCurSel(std::min(std::max(select, 0), static_cast<int>(m_Listed.size()) - 1));
    UpdateButtons();
}

void CEditThemesDlg::UpdateButtons()
{
    CAttributeDef* attribute = Selected();
    if (CWnd* edit = GetDlgItem(IDC_ET_EDIT))
        edit->EnableWindow(attribute != nullptr);
    if (CWnd* remove = GetDlgItem(IDC_ET_DELETE))
        remove->EnableWindow(attribute && attribute->HasTheme());
}

CAttributeDef* CEditThemesDlg::Selected() const
{
    const int sel = m_List.m_hWnd ? m_List.GetCurSel() : -1;
    return sel >= 0 && sel < static_cast<int>(m_Listed.size()) ? m_Listed[static_cast<size_t>(sel)] : nullptr;
}

bool CEditThemesDlg::EditTheme(CAttributeDef* attribute)
{
    if (!attribute)
        return false;
    const int valueKind = GetThemeClassKind(static_cast<int>(attribute->m_nKind));
    if (valueKind == 0)
        return false;
    // The theme the dialogs edit: the attribute's settings and the classes of its theme file,
    // or a new enabled theme.
    const bool created = !attribute->HasTheme();
    CTheme theme;
    if (created)
        theme.SetEnabled(true);
    else
    {
        ThemeFromSettings(*attribute->m_pTheme, theme);
        // The classes as last accepted: those queued for saving, else the file's.
        const CString& file = attribute->m_pTheme->m_strPath;
        if (const CTheme* queued = QueuedThemeFile(file))
            theme.CopyFrom(queued);
        else if (!file.IsEmpty())
            theme.ReadThmFile(file);
    }
    theme.SetValueKind(valueKind);
    theme.SetFeatureKind(GetThemeFeatureKind(m_Type.m_nKind));
    theme.SetFeatureName(m_Type.m_strName);
    theme.SetFieldName(attribute->m_strName);
    const CTheme before(theme);

    CThemeFeatureData data;
    data.nAttributeType = static_cast<int>(attribute->m_nKind);
    for (const CMenuItemNode* item : attribute->m_Items.m_Items)
        if (item)
            data.menuItems.Add(item->m_strName);
    // Taken from the project at each Compute, after the loops that run before it.
    data.features = [host = &m_Host] { return host->GetLoggedFeatures(); };

    CThemeSettingsDlg settings(theme, data, attribute->m_strName, this);
    if (settings.DoModal() != IDOK)
        return false; // a theme created here was never given to the attribute
    if (!created && theme.IsEqual(&before))
        return false;

    // The classes go to the theme's own file; the attribute keeps the settings and the path.
    CString path = attribute->HasTheme() ? attribute->m_pTheme->m_strPath : CString();
    if (path.IsEmpty())
        path = ThemeFileFor(m_Host.GetDataFolder(), m_Type.m_strName, attribute->m_strName);
    theme.SetName(path);
    // The classes are written with the feature codes when they are saved, and not at all when
    // they are not: the theme file never holds classes that its feature file does not name.
    QueueThemeFileForProject(path, theme);
    auto record = std::make_unique<CThemeSettings>();
    SettingsFromTheme(theme, *record);
    delete attribute->m_pTheme;
    attribute->m_pTheme = record.release();
    m_bChanged = true;
    return true;
}

bool CEditThemesDlg::DeleteTheme(CAttributeDef* attribute)
{
    if (!attribute || !attribute->HasTheme())
        return false;
    delete attribute->m_pTheme;
    attribute->m_pTheme = nullptr;
    // A feature type drawn by this attribute's theme falls back to the global settings.
    if (m_Type.m_nDisplayMode == 2 && attribute->m_strName.CompareNoCase(m_Type.m_strThemeAttribute) == 0)
        m_Type.m_nDisplayMode = 0;
    m_bChanged = true;
    return true;
}

void CEditThemesDlg::OnEdit()
{
    const int sel = m_List.GetCurSel();
    if (EditTheme(Selected()))
        Fill(sel);
}

void CEditThemesDlg::OnDelete()
{
    const int sel = m_List.GetCurSel();
    if (DeleteTheme(Selected()))
        Fill(sel);
}

void CEditThemesDlg::OnListDblClk()
{
    OnEdit();
}

void CEditThemesDlg::OnSelChange()
{
    UpdateButtons();
}

void CEditThemesDlg::OnOK()
{
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CEditThemesDlg::OnCancel()
{
    // The themes were given to the attributes as each was accepted: leaving keeps them.
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
