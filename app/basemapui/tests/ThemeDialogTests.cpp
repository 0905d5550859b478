// The Theme Classes and Theme Settings dialogs on copies of an attribute's theme: new and updated
// classes re-sorted with the selection following, the list's columns and colour cells, the range
// check, classes computed from logged features, and OK and Cancel against the owner's theme.
#include "BasemapUiTestUtil.h"

#include "basemapui/CThemeDialogs.h"

#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"

#include <algorithm>
#include <sstream>

namespace
{
using namespace bmui;

void Press(CWnd* w, int id)
{
    CTestDriver::PressButton(w, id);
    CTestDriver::DispatchPending();
}

void Close(CWnd* w, UINT command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

CTheme NumberTheme(int featureKind)
{
    CTheme t;
    t.SetEnabled(true);
    t.SetFieldName(L"Height");
    t.SetFeatureName(L"Tree");
    t.SetValueKind(THEME_VALUE_NUMBER);
    t.SetFeatureKind(featureKind);
    for (double low : {0.0, 10.0})
    {
        auto* c = new CThemeClass;
        c->m_dLow = low;
        c->m_dHigh = low + 10;
        c->m_crColor = low == 0 ? 0x0000FF : 0x00FF00;
        t.AddClass(c, true);
    }
    return t;
}

TEST(ThemeDialogs, ClassesAddedUpdatedAndResorted)
{
    TestMainWindow();
    CMessages messages;
    messages.answers = {IDNO, IDYES};
    const CTheme original = NumberTheme(THEME_FEATURE_POINT);
    CThemeClassesDlg dlg(original, L"Tree", &TestMainWindow());
    CTestDriver::OnDialog(
        IDD_THEME_CLASSES,
        [&](CWnd* w)
        {
            auto* d = static_cast<CThemeClassesDlg*>(w);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_TC_COUNT), CString(L"2"));
            EXPECT_EQ(d->m_List.m_nColumns, 5);
            COLORREF colour = 0;
            EXPECT_TRUE(d->m_List.GetCellColor(1, 2, colour));
            EXPECT_EQ(colour, 0x00FF00u);
            EXPECT_FALSE(d->m_List.GetCellColor(1, 1, colour));
            Press(w, IDC_TC_NEW); // low 0: inserted before the class of low 0
            ASSERT_EQ(d->m_Theme.GetClassCount(), 3);
            ASSERT_NE(d->m_pSelected, nullptr);
            EXPECT_EQ(d->m_Theme.IndexOf(d->m_pSelected), 0);
            EXPECT_EQ(d->m_List.GetItemText(0, 1), CString(L"0.00 - 0.00")); // a new class: low and high 0
            // Updated to 25..30 it moves past both others; the selection follows it.
            CTestDriver::SetText(w, IDC_TC_VALUE, L"25");
            CTestDriver::SetText(w, IDC_TC_HIGH, L"30");
            Press(w, IDC_TC_UPDATE);
            EXPECT_EQ(d->m_Theme.IndexOf(d->m_pSelected), 2);
            EXPECT_EQ(d->m_pSelected->m_dLow, 25);
            EXPECT_EQ(d->m_List.GetNextItem(-1, LVNI_SELECTED), 2);
            EXPECT_EQ(d->m_List.GetItemText(2, 1), CString(L"25.00 - 30.00"));
            // A high below the low is refused.
            CTestDriver::SetText(w, IDC_TC_HIGH, L"20");
            Press(w, IDC_TC_UPDATE);
            EXPECT_EQ(d->m_pSelected->m_dHigh, 30);
            CTestDriver::SaveSnapshot(w, SnapshotPath("theme_classes.png").string().c_str());
            Close(w, IDCANCEL); // changed: asked, No stays
            EXPECT_TRUE(d->ContinueModal());
            Close(w, IDCANCEL); // Yes leaves
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Please enter a value greater than or equal to minimum.",
                                                        "Exit without saving changes?",
                                                        "Exit without saving changes?"}));
    EXPECT_EQ(original.GetClassCount(), 2);

    CTheme area = NumberTheme(THEME_FEATURE_AREA);
    CThemeClassesDlg areas(area, L"Lot", &TestMainWindow());
    CTestDriver::OnDialog(IDD_THEME_CLASSES,
                          [](CWnd* w)
                          {
                              EXPECT_EQ(static_cast<CThemeClassesDlg*>(w)->m_List.m_nColumns, 3);
                              Close(w, IDCANCEL); // unchanged: no question
                          });
    EXPECT_EQ(areas.DoModal(), IDCANCEL);
}

TEST(ThemeDialogs, SettingsComputeFromFeaturesAndCommitOnOk)
{
    TestMainWindow();
    CMessages messages;
    messages.answers = {IDYES};
    CTheme owner = NumberTheme(THEME_FEATURE_POINT);
    std::vector<CUdfOwner<CUdfFeatureRecord>> features;
    CThemeFeatureData data;
    data.features = [&]
    {
        std::vector<const CUdfFeatureRecord*> taken;
        for (const auto& f : features)
            taken.push_back(f.get());
        return taken;
    };
    data.nAttributeType = 2;
    for (double v : {2.0, 4.0, 12.0})
    {
        auto f = MakeUdfRecord<CUdfFeatureRecord>();
        f->m_strName = L"TREE";
        auto* a = new CUdfAttributeRecord;
        a->m_strName = L"height";
        a->m_nValueKind = 2;
        a->m_dValue = v;
        f->m_Attributes.AddTail(a);
        features.push_back(std::move(f));
    }
    CThemeSettingsDlg dlg(owner, data, L"Height", &TestMainWindow());
    CTestDriver::OnDialog(
        IDD_THEME_SETTINGS,
        [&](CWnd* w)
        {
            auto* d = static_cast<CThemeSettingsDlg*>(w);
            EXPECT_FALSE(GetDlgItem(w->m_hWnd, IDC_TS_RECOMPUTE) && ::IsWindowEnabled(GetDlgItem(w->m_hWnd, IDC_TS_RECOMPUTE)));
            // Manual range with the maximum below the minimum: refused.
            d->CheckDlgButton(IDC_TS_RANGE, 1);
            CTestDriver::SetText(w, IDC_TS_MIN, L"5");
            CTestDriver::SetText(w, IDC_TS_MAX, L"2");
            d->m_Theme.RemoveAllClasses();
            Press(w, IDC_TS_COMPUTE);
            EXPECT_EQ(d->m_Theme.GetClassCount(), 0);
            d->CheckDlgButton(IDC_TS_RANGE, 0);
            d->m_cbBreaks.SetCurSel(1); // two classes
            Press(w, IDC_TS_COMPUTE);
            // Equal interval over 2..12 in two: 2-7 and 7-12.
            ASSERT_EQ(d->m_Theme.GetClassCount(), 2);
            EXPECT_EQ(d->m_Theme.GetClass(0)->m_dHigh, 7);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_TS_COUNT), CString(L"2"));
            // View/Edit cancelled without change keeps everything.
            CTestDriver::OnDialog(IDD_THEME_CLASSES, [](CWnd* c) { Close(c, IDCANCEL); });
            Press(w, IDC_TS_VIEW_EDIT);
            EXPECT_EQ(d->m_Theme.GetClassCount(), 2);
            CTestDriver::SaveSnapshot(w, SnapshotPath("theme_settings.png").string().c_str());
            Close(w, IDOK);
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Please enter a value greater than the minimum."}));
    ASSERT_EQ(owner.GetClassCount(), 2);
    EXPECT_EQ(owner.GetClass(1)->m_dLow, 7);
    EXPECT_TRUE(owner.m_bModified);
}
// A theme whose bounds and range have more decimals than the dialogs show (two): the colour of
// one class alone changed in Theme Classes (opened from Theme Settings' View/Edit), both closed
// with OK. The bounds and the range keep the numbers they held, and the theme file written after
// is the one written before, byte for byte, but for that class's colour.
TEST(ThemeDialogs, AClassColourChangedAloneKeepsTheStoredNumbers)
{
    TestMainWindow();
    CMessages messages;
    CTheme owner = NumberTheme(THEME_FEATURE_POINT);
    owner.GetClass(0)->m_dLow = 0.1234567;
    owner.GetClass(0)->m_dHigh = 10.005;
    owner.GetClass(1)->m_dLow = 10.005;
    owner.GetClass(1)->m_dHigh = 20.98765;
    // A style code the style list shows as the shape of another code, and a size above the
    // list's.
    owner.GetClass(0)->m_nStyle = 38;
    owner.GetClass(0)->m_nSize = 45;
    owner.SetStyle(38);
    owner.m_dMin = 0.1234567;
    owner.m_dMax = 20.98765;
    owner.m_bManualRange = true;
    const std::wstring folder = Folder("thm_colour");
    ASSERT_TRUE(owner.WriteThmFile((folder + L"before.thm").c_str()));
    CThemeFeatureData data;
    data.nAttributeType = 2;
    CThemeSettingsDlg dlg(owner, data, L"Height", &TestMainWindow());
    CTestDriver::OnDialog(IDD_THEME_SETTINGS,
                          [&](CWnd* w)
                          {
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_TS_MIN), CString(L"0.12"));
                              CTestDriver::OnDialog(
                                  IDD_THEME_CLASSES,
                                  [](CWnd* c)
                                  {
                                      auto* d = static_cast<CThemeClassesDlg*>(c);
                                      // The first class tapped in the list.
                                      d->m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                             LVIS_SELECTED | LVIS_FOCUSED);
                                      CTestDriver::DispatchPending();
                                      ASSERT_EQ(d->m_pSelected, d->m_Theme.GetClass(0));
                                      EXPECT_EQ(CTestDriver::GetText(c, IDC_TC_HIGH), CString(L"10.01"));
                                      d->m_btnColor.SetColor(0x123456);
                                      Press(c, IDC_TC_UPDATE);
                                      Close(c, IDOK);
                                  });
                              Press(w, IDC_TS_VIEW_EDIT);
                              Close(w, IDOK);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(messages.shown.empty());
    ASSERT_EQ(owner.GetClassCount(), 2);
    EXPECT_EQ(owner.GetClass(0)->m_crColor, 0x123456u);
    EXPECT_EQ(owner.GetClass(0)->m_dLow, 0.1234567);
    EXPECT_EQ(owner.GetClass(0)->m_dHigh, 10.005);
    EXPECT_EQ(owner.GetClass(1)->m_dLow, 10.005);
    EXPECT_EQ(owner.GetClass(1)->m_dHigh, 20.98765);
    EXPECT_EQ(owner.m_dMin, 0.1234567);
    EXPECT_EQ(owner.m_dMax, 20.98765);
    EXPECT_EQ(owner.GetClass(0)->m_nStyle, 38);
    EXPECT_EQ(owner.GetClass(0)->m_nSize, 45);
    EXPECT_EQ(owner.GetStyle(), 38);
    ASSERT_TRUE(owner.WriteThmFile((folder + L"after.thm").c_str()));
    // The file is UTF-16 text of ASCII characters: compared as its characters.
    const auto characters = [](std::string bytes)
    {
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        return bytes;
    };
    const std::string before = characters(ReadText(Host(folder + L"before.thm")));
    const std::string after = characters(ReadText(Host(folder + L"after.thm")));
    EXPECT_NE(before.find("THM_LOW_000=0.1234567"), std::string::npos) << before;
    ASSERT_FALSE(before.empty());
    // Line by line: only a colour line may differ.
    std::istringstream a(before), b(after);
    std::string la, lb;
    int colourLines = 0;
    while (std::getline(a, la))
    {
        ASSERT_TRUE(static_cast<bool>(std::getline(b, lb))) << la;
        if (la == lb)
            continue;
        EXPECT_NE(la.find("COLOR"), std::string::npos) << la << " became " << lb;
        ++colourLines;
    }
    EXPECT_FALSE(static_cast<bool>(std::getline(b, lb))) << lb;
    EXPECT_EQ(colourLines, 1);
}
} // namespace
