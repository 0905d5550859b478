// The Theme Classes and Theme Settings dialogs on copies of an attribute's theme: new and updated
// classes re-sorted with the selection following, the list's columns and colour cells, the range
// check, classes computed from logged features, and OK and Cancel against the owner's theme.
#include "BasemapUiTestUtil.h"

#include "basemapui/CThemeDialogs.h"

#include "project/CUdfFeatureRecord.h"
#include "res/BasemapUiRes.h"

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
        data.features.push_back(f.get());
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
} // namespace
