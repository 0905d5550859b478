/*
 * Moves the display options of logged data between memory, the application profile and a dialog.
 * Reading and writing the profile both walk one key list, so a key and its member are paired in a
 * single place. The dialog works on its own copy of the options: it is filled when the dialog
 * opens and goes back to the options object on OK. OK changes only that object; keeping the choice
 * for the next run takes a separate call of WriteUdfDisplayOptions.
 */
#include "basemap/CUdfDisplayOptions.h"

#include "basemap/BasemapServices.h"

#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/WinApp.h"

namespace
{
const wchar_t kSection[] = L"UdfDisplay";

// The integer keys in profile order, with the member each one holds.
template <class Options, class Visit> void ForEachKey(Options& o, Visit visit)
{
    // The defaults here repeat the member initializers in the header and the fallbacks of its
    // getters (3, 32, 1, 11), so a changed default has to be changed in each place.
    visit(L"Colr", o.m_Color, static_cast<int>(CUdfDisplayOptions::kDefaultColor));
    visit(L"Size", o.m_nSize, 3);
    visit(L"Style", o.m_nStyle, 32);
    visit(L"Wdth", o.m_nWidth, 1);
    visit(L"Label", o.m_nLabel, 11);
    visit(L"Use", o.m_bUse, 0);
    visit(L"Over", o.m_bOverride, 0);
    visit(L"Fill", o.m_bFill, 0);
    visit(L"Names", o.m_bPointNames, 1);
    visit(L"Nums", o.m_bPointNumbers, 1);
    visit(L"Sym", o.m_bIconSymbols, 0);
    visit(L"Dir", o.m_bLineDirections, 0);
    visit(L"Area", o.m_bShowArea, 1);
    visit(L"Perimeter", o.m_bShowPerimeter, 1);
    visit(L"ShowAttrib", o.m_bShowFeatureName, 0);
}
} // namespace

void CUdfDisplayOptions::ReadUdfDisplayOptions(CWinApp* app)
{
    if (!app)
        app = AfxGetApp();
    if (!app)
        return;
    ForEachKey(*this,
               [app](LPCTSTR key, auto& member, int def)
               {
                   const int value = static_cast<int>(app->GetProfileInt(kSection, key, def));
                   using T = std::remove_reference_t<decltype(member)>;
                   // A flag is true for any non-zero number: a stored 2 reads as true and is
                   // written back as 1.
                   if constexpr (std::is_same_v<T, bool>)
                       member = value != 0;
                   else
                       member = static_cast<T>(value);
               });
    // The one text value stands outside the key list, whose visitors handle integers only.
    m_strAttribName = app->GetProfileString(kSection, L"AttribName", L"");
}

void CUdfDisplayOptions::WriteUdfDisplayOptions(CWinApp* app) const
{
    if (!app)
        app = AfxGetApp();
    if (!app)
        return;
    // Here Options is deduced as the const class, so the same list hands out const members.
    ForEachKey(*this, [app](LPCTSTR key, const auto& member, int /*default: only reading needs it*/)
               { app->WriteProfileInt(kSection, key, static_cast<int>(member)); });
    app->WriteProfileString(kSection, L"AttribName", m_strAttribName);
}

CUdfDisplayOptionsDlg::CUdfDisplayOptionsDlg(CWnd* pParent) : CStackDialog(IDD_UDF_DISPLAY_OPTIONS, pParent)
{
    EnsureBasemapResources();
}

BOOL CUdfDisplayOptionsDlg::OnInitDialog()
{
    // The copy comes before the base call, which fills the check boxes from these members through
    // DoDataExchange.
    if (m_pOptions)
    {
        m_bPointNames = m_pOptions->m_bPointNames;
        m_bPointNumbers = m_pOptions->m_bPointNumbers;
        m_bIconSymbols = m_pOptions->m_bIconSymbols;
        m_bLineDirections = m_pOptions->m_bLineDirections;
        m_bShowArea = m_pOptions->m_bShowArea;
        m_bShowPerimeter = m_pOptions->m_bShowPerimeter;
        m_bShowFeatureName = m_pOptions->m_bShowFeatureName;
        // The use flag and the attribute name have no control in DoDataExchange; they are carried
        // along and handed back in OnOK.
        m_bUse = m_pOptions->m_bUse;
        m_strAttribName = m_pOptions->m_strAttribName;
    }
    return CStackDialog::OnInitDialog();
}

void CUdfDisplayOptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_UDO_POINT_NUMBERS, m_bPointNumbers);
    DDX_Check(pDX, IDC_UDO_POINT_NAMES, m_bPointNames);
    DDX_Check(pDX, IDC_UDO_LINE_DIRECTIONS, m_bLineDirections);
    DDX_Check(pDX, IDC_UDO_ICON_SYMBOLS, m_bIconSymbols);
    DDX_Check(pDX, IDC_UDO_SHOW_AREA, m_bShowArea);
    DDX_Check(pDX, IDC_UDO_SHOW_PERIMETER, m_bShowPerimeter);
    DDX_Check(pDX, IDC_UDO_SHOW_FEATURE_NAME, m_bShowFeatureName);
}

void CUdfDisplayOptionsDlg::OnOK()
{
    // When the exchange fails, the dialog stays open and the options keep their old values.
    if (!UpdateData(TRUE))
        return;
    if (m_pOptions)
    {
        m_pOptions->m_bPointNames = m_bPointNames != 0;
        m_pOptions->m_bPointNumbers = m_bPointNumbers != 0;
        m_pOptions->m_bIconSymbols = m_bIconSymbols != 0;
        m_pOptions->m_bLineDirections = m_bLineDirections != 0;
        m_pOptions->m_bShowArea = m_bShowArea != 0;
        m_pOptions->m_bShowPerimeter = m_bShowPerimeter != 0;
        m_pOptions->m_bShowFeatureName = m_bShowFeatureName != 0;
        m_pOptions->m_bUse = m_bUse != 0;
        m_pOptions->m_strAttribName = m_strAttribName;
    }
    CStackDialog::OnOK();
}
