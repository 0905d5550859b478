/*
 * Edits a private copy of a feature type's display settings: the controls are filled once at the
 * start, and each exchange from the controls writes the choices back into that copy. OnInitDialog
 * sets the lists and buttons directly, while DoDataExchange carries the radio buttons and the
 * label box both ways and collects the lists, colour and style on saving. A click on a mode or the
 * label box saves first and then enables the controls that suit the new state. OK compares the
 * result with values kept from the opening to tell whether themes are affected.
 */
#include "project/CFeatureDisplayDlg.h"

#include "project/CAttributeDef.h"
#include "res/ProjectRes.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"

const std::vector<HICON>* CFeatureDisplayDlg::s_pSymbolIcons = nullptr;
std::function<bool(CWnd*, int&)> CFeatureDisplayDlg::s_SelectSymbol;

BEGIN_MESSAGE_MAP(CFeatureDisplayDlg, CStackDialog)
ON_BN_CLICKED(IDC_FD_ICON_SYMBOL, &CFeatureDisplayDlg::OnIconSymbol)
ON_BN_CLICKED(IDC_FD_DEFAULT, &CFeatureDisplayDlg::OnModeOrLabel)
ON_BN_CLICKED(IDC_FD_SPECIFIC, &CFeatureDisplayDlg::OnModeOrLabel)
ON_BN_CLICKED(IDC_FD_THEMATIC, &CFeatureDisplayDlg::OnModeOrLabel)
ON_BN_CLICKED(IDC_FD_LABEL, &CFeatureDisplayDlg::OnModeOrLabel)
END_MESSAGE_MAP()

CFeatureDisplayDlg::CFeatureDisplayDlg(const CFeatureType* pFeature, CWnd* pParent)
    : CStackDialog(IDD_FEATURE_DISPLAY, pParent)
{
    m_Feature.Copy(pFeature);
    // The mode at opening is kept as it came in, even if OnInitDialog then turns thematic mode 2
    // into 0 for want of themes.
    m_nMode = m_nModeAtOpen = m_Feature.m_nDisplayMode;
    m_bThemeChanged = 0;
    m_bLabel = m_Feature.m_bLabel ? 1 : 0;
}

CFeatureDisplayDlg::~CFeatureDisplayDlg() = default;

void CFeatureDisplayDlg::ShowIcon()
{
    const int index = m_Feature.m_nIconSymbol;
    // An index outside the icon list leaves the button's icon and text as they are.
    if (s_pSymbolIcons && index >= 0 && index < static_cast<int>(s_pSymbolIcons->size()))
    {
        m_btnIconSymbol.SetIcon((*s_pSymbolIcons)[static_cast<size_t>(index)]);
        CString text;
        text.LoadString(IDS_SYMBOL);
        m_btnIconSymbol.SetWindowText(text);
    }
}

BOOL CFeatureDisplayDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The controls must be attached before the code below fills them, and before UpdateData reads
    // them.
    m_btnColor.SubclassDlgItem(IDC_FD_COLOR, this);
    m_btnStyle.SubclassDlgItem(IDC_FD_STYLE, this);
    m_btnIconSymbol.SubclassDlgItem(IDC_FD_ICON_SYMBOL, this);
    m_cbThemeAttribute.SubclassDlgItem(IDC_FD_THEME_ATTRIBUTE, this);
    m_cbSymbolSize.SubclassDlgItem(IDC_FD_SYMBOL_SIZE, this);
    m_cbLineWidth.SubclassDlgItem(IDC_FD_LINE_WIDTH, this);
    m_cbLabelAttribute.SubclassDlgItem(IDC_FD_LABEL_ATTRIBUTE, this);

    CString number;
    for (int i = 1; i <= 5; ++i)
    {
        number.Format(L"%d", i);
        m_cbLineWidth.AddString(number);
    }
    for (int i = 1; i <= 30; ++i)
    {
        number.Format(L"%d", i);
        m_cbSymbolSize.AddString(number);
    }

    if (!s_pSymbolIcons || s_pSymbolIcons->empty())
        m_btnIconSymbol.ShowWindow(SW_HIDE);
    else
        ShowIcon();

    for (const CAttributeDef* attribute : m_Feature.m_Attributes)
        if (attribute && attribute->HasTheme())
            m_cbThemeAttribute.AddString(attribute->m_strName);
    m_cbThemeAttribute.SetCurSel(0);
    if (!m_Feature.m_strThemeAttribute.IsEmpty())
    {
        int found = m_cbThemeAttribute.FindStringExact(-1, m_Feature.m_strThemeAttribute);
        if (found >= 0)
            m_cbThemeAttribute.SetCurSel(found);
    }
    const bool hasThemes = m_cbThemeAttribute.GetCount() > 0;
    // Without a themed attribute the thematic button is disabled, so mode 2 falls back to the
    // defaults, mode 0.
    if (!hasThemes && m_Feature.m_nDisplayMode == 2)
        m_Feature.m_nDisplayMode = 0;
    if (CWnd* pThematic = GetDlgItem(IDC_FD_THEMATIC))
        pThematic->EnableWindow(hasThemes);
    m_strThemeAttributeAtOpen = m_Feature.m_strThemeAttribute;

    for (const CAttributeDef* attribute : m_Feature.m_Attributes)
        if (attribute)
            m_cbLabelAttribute.AddString(attribute->m_strName);
    m_cbLabelAttribute.SetCurSel(0);
    if (!m_Feature.m_strLabelAttribute.IsEmpty())
    {
        int found = m_cbLabelAttribute.FindStringExact(-1, m_Feature.m_strLabelAttribute);
        if (found >= 0)
            m_cbLabelAttribute.SetCurSel(found);
    }

    m_nMode = m_Feature.m_nDisplayMode;
    m_btnColor.SetColor(m_Feature.m_crColor);
    m_btnStyle.m_nIndex = StyleToIndex(m_Feature.m_nSymbolStyle);
    // The lists start at 1 and their indexes at 0, so a line width of 3 selects index 2;
    // DoDataExchange adds the 1 back.
    m_cbLineWidth.SetCurSel(m_Feature.m_nLineWidth - 1);
    m_cbSymbolSize.SetCurSel(m_Feature.m_nSymbolSize - 1);
    UpdateData(FALSE);
    UpdateEnabledStates();
    return TRUE;
}

void CFeatureDisplayDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_FD_DEFAULT, m_nMode);
    DDX_Check(pDX, IDC_FD_LABEL, m_bLabel);
    // Loading ends here, because OnInitDialog has already set the other controls from m_Feature.
    if (!pDX->m_bSaveAndValidate)
        return;
    m_Feature.m_nDisplayMode = m_nMode;
    m_cbThemeAttribute.GetWindowText(m_Feature.m_strThemeAttribute);
    m_Feature.m_crColor = m_btnColor.m_crColor;
    m_Feature.m_nSymbolStyle = IndexToStyle(m_btnStyle.m_nIndex);
    m_Feature.m_nLineWidth = m_cbLineWidth.GetCurSel() + 1;
    m_Feature.m_nSymbolSize = m_cbSymbolSize.GetCurSel() + 1;
    m_cbLabelAttribute.GetWindowText(m_Feature.m_strLabelAttribute);
    m_Feature.m_bLabel = m_bLabel ? 1 : 0;
}

void CFeatureDisplayDlg::UpdateEnabledStates()
{
    const bool hasThemes = m_cbThemeAttribute.GetCount() > 0;
    m_cbThemeAttribute.EnableWindow(hasThemes && m_nMode == 2);
    const bool specific = m_nMode == 1;
    m_cbSymbolSize.EnableWindow(specific);
    m_cbLineWidth.EnableWindow(specific);
    m_btnStyle.EnableWindow(specific);
    m_btnColor.EnableWindow(specific);
    m_cbLabelAttribute.EnableWindow(m_bLabel != 0);
}

void CFeatureDisplayDlg::OnModeOrLabel()
{
    // The clicked state must reach m_nMode and m_bLabel first, as UpdateEnabledStates decides from
    // these members and not from the buttons.
    UpdateData(TRUE);
    UpdateEnabledStates();
}

void CFeatureDisplayDlg::OnIconSymbol()
{
    int index = m_Feature.m_nIconSymbol;
    // Without a chooser, or when it returns false, the symbol in m_Feature stays unchanged.
    if (!s_SelectSymbol || !s_SelectSymbol(this, index))
        return;
    m_Feature.m_nIconSymbol = index;
    if (!s_pSymbolIcons || s_pSymbolIcons->empty())
        m_btnIconSymbol.EnableWindow(FALSE);
    else
        ShowIcon();
}

void CFeatureDisplayDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Choosing another attribute counts as a change in every mode; with the same attribute, only a
    // switch into thematic mode does.
    if (m_Feature.m_strThemeAttribute != m_strThemeAttributeAtOpen || (m_nMode == 2 && m_nModeAtOpen != 2))
        m_bThemeChanged = 1;
    EndDialog(IDOK);
}

void CFeatureDisplayDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}
