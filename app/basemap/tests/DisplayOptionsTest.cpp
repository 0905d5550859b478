// The logged-data display options: defaults, the profile section "UdfDisplay", and dialog 422.
#include "BasemapTestUtil.h"

#include "basemap/CUdfDisplayOptions.h"
#include "res/BasemapRes.h"

#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

using namespace bmtest;

// The getters are checked on a new object first, then the values travel through the profile into a
// second one.
TEST(DisplayOptions, DefaultsAndTheProfile)
{
    TestMainWindow();
    CUdfDisplayOptions options;
    EXPECT_TRUE(options.GetPointNames());
    EXPECT_TRUE(options.GetPointNumbers());
    EXPECT_FALSE(options.GetIconSymbols());
    EXPECT_TRUE(options.GetShowArea());
    EXPECT_FALSE(options.GetShowFeatureName());
    // Style getters: the defaults unless asked for the stored value or the use flag is on.
    options.m_Color = 0x0000FF;
    options.m_nSize = 7;
    // The stored colour is already changed, yet false still gives the default grey. Changing a
    // member has no effect on these getters until the use flag is on or the caller passes true.
    EXPECT_EQ(options.GetColor(false), 0xC0C0C0u);
    EXPECT_EQ(options.GetColor(true), 0x0000FFu);
    EXPECT_EQ(options.GetSize(false), 3);
    options.m_bUse = true;
    // The same call gave 3 a moment ago; the use flag alone switches it to the stored 7.
    EXPECT_EQ(options.GetSize(false), 7);
    EXPECT_EQ(options.GetStyle(false), 32);
    EXPECT_EQ(options.GetLabelSize(false), 11);
    options.m_bIconSymbols = true;
    options.m_strAttribName = L"Depth";
    options.WriteUdfDisplayOptions();
    CWinApp* app = AfxGetApp();
    // The fallback of -1 cannot be mistaken for a stored colour or flag, so a missing key fails
    // the check.
    EXPECT_EQ(app->GetProfileInt(L"UdfDisplay", L"Colr", -1), 0x0000FFu);
    EXPECT_EQ(app->GetProfileInt(L"UdfDisplay", L"Sym", -1), 1u);
    EXPECT_EQ(app->GetProfileString(L"UdfDisplay", L"AttribName"), CString(L"Depth"));
    // A new object holds just defaults, so the values below must come from the profile.
    CUdfDisplayOptions read;
    read.ReadUdfDisplayOptions();
    EXPECT_TRUE(read.GetIconSymbols());
    EXPECT_TRUE(read.GetUse());
    EXPECT_EQ(read.m_nSize, 7);
    EXPECT_EQ(read.m_strAttribName, CString(L"Depth"));
    app->WriteProfileInt(L"UdfDisplay", L"Nums", 5); // any value but 0 is on
    app->WriteProfileInt(L"UdfDisplay", L"Names", 0);
    // Reading again into a filled object overwrites it: Names was on by default and the stored 0
    // turns it off.
    read.ReadUdfDisplayOptions();
    EXPECT_TRUE(read.GetPointNumbers());
    EXPECT_FALSE(read.GetPointNames());
}

// The use flag, the attribute name and the style are set to values that the dialog must carry
// through unchanged.
TEST(DisplayOptions, DialogEditsSevenFlagsOnly)
{
    CWnd& main = TestMainWindow();
    CUdfDisplayOptions options;
    options.m_bUse = true;
    options.m_strAttribName = L"Kept";
    options.m_nStyle = 40;
    CTestDriver::Reset();
    // DoModal does not return until the dialog closes, so the steps to run inside it are
    // registered and armed beforehand.
    CTestDriver::OnDialog(
        IDD_UDF_DISPLAY_OPTIONS,
        [](CWnd* dlg)
        {
            EXPECT_EQ(dlg->GetDlgItem(IDC_UDO_POINT_NAMES)->SendMessage(BM_GETCHECK), BST_CHECKED);
            EXPECT_EQ(dlg->GetDlgItem(IDC_UDO_ICON_SYMBOLS)->SendMessage(BM_GETCHECK), BST_UNCHECKED);
            CString caption;
            dlg->GetWindowText(caption);
            EXPECT_EQ(caption, CString(L"Logged Data Display Options"));
            EXPECT_NE(CTestDriver::FindChildByText(dlg, L"Selected Feature (Lines and Areas)"), nullptr);
            CTestDriver::SaveSnapshot(dlg, SnapshotPath("basemap_display_options.png").string().c_str());
            // A press flips the box: icon symbols go from off to on and point names from on to
            // off. The options are compared after the dialog has closed with OK.
            CTestDriver::PressButton(dlg, IDC_UDO_ICON_SYMBOLS);
            CTestDriver::PressButton(dlg, IDC_UDO_POINT_NAMES);
            CTestDriver::PressButton(dlg, IDC_UDO_SHOW_FEATURE_NAME);
            CTestDriver::PressButton(dlg, IDC_UDO_LINE_DIRECTIONS);
            static_cast<CDialog*>(dlg)->SendMessage(WM_COMMAND, IDOK);
        });
    CTestDriver::Arm();
    {
        CUdfDisplayOptionsDlg dlg(&main);
        // The dialog works on the caller's options through this pointer, which must be set before
        // DoModal because the boxes are filled from it.
        dlg.m_pOptions = &options;
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_TRUE(options.GetIconSymbols());
    EXPECT_FALSE(options.GetPointNames());
    EXPECT_TRUE(options.GetShowFeatureName());
    EXPECT_TRUE(options.GetLineDirections());
    // This box was not pressed, so OK must write it back as it was.
    EXPECT_TRUE(options.GetPointNumbers());
    EXPECT_TRUE(options.GetUse());
    EXPECT_EQ(options.m_strAttribName, CString(L"Kept"));
    EXPECT_EQ(options.m_nStyle, 40);

    // Cancel changes nothing.
    CTestDriver::Reset();
    // The reset before this drops the earlier steps, which would otherwise press OK. Show area
    // starts on, so one press clears the box, and Cancel must leave the option on.
    CTestDriver::OnDialog(IDD_UDF_DISPLAY_OPTIONS,
                          [](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_UDO_SHOW_AREA);
                              static_cast<CDialog*>(dlg)->SendMessage(WM_COMMAND, IDCANCEL);
                          });
    CTestDriver::Arm();
    {
        CUdfDisplayOptionsDlg dlg(&main);
        dlg.m_pOptions = &options;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    EXPECT_TRUE(options.GetShowArea());
    // The driver's state is shared between tests, so no step may stay registered.
    CTestDriver::Reset();
}
