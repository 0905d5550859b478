// Snapping settings, Distance Between Points and Edit Object headless.
#include "CommandBar.h"
#include "SnapshotDir.h"

#include "TestMapToolsHost.h"
#include "maptools/SmallToolDialogs.h"
#include "res/FoundationRes.h"
#include "res/MapToolsRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace
{
// Runs the three dialogs without a user. Each test registers a handler for a dialog id with
// CTestDriver and then runs the dialog modally; the handler reads the controls, presses buttons
// and has to end the dialog itself, or the modal call would not return. The assertions after that
// call check what the dialog left behind. The fixture swaps the profile hooks for the map ints, so
// a test sees what was stored without touching a real profile.
class SmallToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        // Has to come before the two profile hooks below, because it assigns a fresh host object
        // and would wipe them.
        InstallTestMapToolsHost();
        MapToolsHost().getProfileInt = [this](const wchar_t* s, const wchar_t* k, int def) {
            // Keys are joined as section/key, for example View/EditSnapSnapDistance. A key not yet
            // written returns the caller's default, so an empty map acts like a first start.
            auto it = ints.find(std::wstring(s) + L"/" + k);
            return it == ints.end() ? def : it->second;
        };
        MapToolsHost().writeProfileInt = [this](const wchar_t* s, const wchar_t* k, int v) {
            ints[std::wstring(s) + L"/" + k] = v;
        };
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        // The profile hooks captured this fixture, so they must be replaced before it is
        // destroyed.
        InstallTestMapToolsHost();
    }
    std::map<std::wstring, int> ints;
};

CString ComboText(CWnd* dlg, int id)
{
    auto* combo = static_cast<CComboBox*>(dlg->GetDlgItem(id));
    // GetCurSel gives -1 when nothing is selected; the text then stays empty, which the
    // stored-distance cases rely on.
    const int sel = combo->GetCurSel();
    CString text;
    if (sel >= 0)
        combo->GetLBText(sel, text);
    return text;
}
} // namespace

TEST_F(SmallToolTest, SnappingDefaultsStoredDistancesAndOk)
{
    // Nothing is stored yet, so the values checked in the handler are the built-in defaults.
    CSnapSettings settings = CSnapSettings::Load();
    CTestDriver::OnDialog(IDD_MT_SNAP_SETTINGS, [&](CWnd* dlg) {
        EXPECT_EQ(ComboText(dlg, IDC_SN_DISTANCE), CString(L"20"));
        EXPECT_EQ(ComboText(dlg, IDC_SN_DRAGGING), CString(L"Move Vertex"));
        for (int id : {IDC_SN_LOGGED, IDC_SN_WAYPOINTS, IDC_SN_SAME})
            EXPECT_EQ(dlg->IsDlgButtonChecked(id), BST_CHECKED);
        CTestDriver::SaveSnapshot(dlg, MapToolsSnapshot("snap_settings.png").c_str());
        dlg->CheckDlgButton(IDC_SN_WAYPOINTS, BST_UNCHECKED);
        // Both lists are set by index: entry 1 here has to clear movesVertex, and entry 6 of the
        // distance list has to be 40, as checked after OK. Reordering either list breaks the test.
        static_cast<CComboBox*>(dlg->GetDlgItem(IDC_SN_DRAGGING))->SetCurSel(1);
        static_cast<CComboBox*>(dlg->GetDlgItem(IDC_SN_DISTANCE))->SetCurSel(6);
        CTestDriver::PressButton(dlg, IDOK);
    });
    ASSERT_TRUE(RunSnapSettingsDialog(settings));
    EXPECT_EQ(settings.snapDistance, 40);
    EXPECT_FALSE(settings.snapToWaypoints);
    EXPECT_FALSE(settings.movesVertex);
    // OK has to reach the stored profile as well as the settings object.
    EXPECT_EQ(ints[L"View/EditSnapSnapDistance"], 40);
    EXPECT_EQ(ints[L"View/EditMovesVertex"], 0);

    // A stored distance selects its own entry; one the list does not hold (not even one that
    // begins with its digits) leaves the box empty and OK keeps it.
    for (const auto& [stored, shown, after] :
         {std::tuple{4, L"4", 4}, std::tuple{1, L"", 1}, std::tuple{3, L"", 3}, std::tuple{7, L"", 7}})
    {
        CSnapSettings s;
        s.snapDistance = stored;
        // The init-capture turns the structured binding into an ordinary variable, as not all
        // compilers let a lambda capture the binding itself.
        CTestDriver::OnDialog(IDD_MT_SNAP_SETTINGS,
                              [&, shown = shown](CWnd* dlg)
                              {
                                  // A prefix search such as CB_SELECTSTRING would settle on a
                                  // longer entry for 1 or 3; only an exact match leaves no
                                  // selection.
                                  EXPECT_EQ(ComboText(dlg, IDC_SN_DISTANCE), CString(shown));
                                  CTestDriver::PressButton(dlg, IDOK);
                              });
        CSnapSettingsDlg dlg(s);
        dlg.DoModal();
        EXPECT_EQ(s.snapDistance, after) << stored;
    }
    // Cancel changes nothing.
    CSnapSettings kept;
    CTestDriver::OnDialog(IDD_MT_SNAP_SETTINGS, [&](CWnd* dlg) {
        // Clears a box that is on by default, so a change leaking through Cancel would show in
        // kept.
        dlg->CheckDlgButton(IDC_SN_LOGGED, BST_UNCHECKED);
        CTestDriver::PressButton(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunSnapSettingsDialog(kept));
    EXPECT_TRUE(kept.snapToLoggedPoints);
}

TEST_F(SmallToolTest, DistanceComputesOnlyWithBothPoints)
{
    // The offsets are 30, 40 and 12, a 3-4-5 triangle, so the horizontal distance is exactly 50
    // and the slope is sqrt(2500 + 144), about 51.42.
    std::vector<CGeoPosition> answers{GridPosition(1000, 2000, 5), GridPosition(1030, 2040, 17)};
    size_t next = 0;
    std::vector<CString> titles;
    MapToolsHost().selectPoint = [&](const CString& title, int, const int switches[5], CGeoPosition& pos) {
        titles.push_back(title);
        EXPECT_EQ(switches[3], 0);
        // Hands out the From position on the first call and the To position on the second. There
        // are just two answers, so the handler may press the Select buttons only twice in all.
        pos = answers[next++];
        return true;
    };
    CTestDriver::OnDialog(IDD_MT_DISTANCE, [&](CWnd* w) {
        auto* dlg = static_cast<CDistanceDlg*>(w);
        EXPECT_EQ(CTestDriver::GetText(w, IDC_DI_FROM_NAME), CString(L"Point"));
        CTestDriver::PressButton(w, IDC_DI_FROM_SELECT);
        EXPECT_EQ(CTestDriver::GetText(w, IDC_DI_FROM_NAME), CString(L"PT"));
        EXPECT_DOUBLE_EQ(dlg->m_dHorizontal, 0);
        // Before both points are chosen the bearing shows 90 degrees and the distances 0.
        EXPECT_EQ(CTestDriver::GetText(w, IDC_DI_BEARING).Left(2), CString(L"90"));
        CTestDriver::PressButton(w, IDC_DI_TO_SELECT);
        EXPECT_NEAR(dlg->m_dHorizontal, 50, 1e-6);
        EXPECT_NEAR(dlg->m_dVertical, 12, 1e-6);
        EXPECT_NEAR(dlg->m_dSlope, std::sqrt(50.0 * 50.0 + 12.0 * 12.0), 1e-6);
        // From (1000, 2000) to (1030, 2040): 30 east, 40 north, azimuth atan(30/40).
        EXPECT_NEAR(dlg->m_dEast, 30, 1e-6);
        EXPECT_NEAR(dlg->m_dNorth, 40, 1e-6);
        // The azimuth is 36.8699 degrees and the test compares its first five characters; a text
        // rounded to two decimals would read 36.87 and fail.
        EXPECT_EQ(CTestDriver::GetText(w, IDC_DI_BEARING).Left(5), CString(L"36.86"));
        CTestDriver::SaveSnapshot(w, MapToolsSnapshot("distance.png").c_str());
        // The bearing's unit is named beside it once the dialog is drawn.
        EXPECT_EQ(CTestDriver::GetText(w, IDC_DI_BEARING_UNITS), CString(L"deg"));
        TapCommandBar(w, IDCANCEL); // "Close"
    });
    CDistanceDlg dlg;
    dlg.DoModal();
    // An assertion that stops the test, since the next lines index both titles.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], CString(L"From Point"));
    EXPECT_EQ(titles[1], CString(L"To Point"));
}

TEST_F(SmallToolTest, EditObjectGeneralisesAndAsksBeforeDroppingChanges)
{
    // Eleven points from x = 0 to 100 whose y swings between 0 and 0.5, far less than the
    // tolerance reached at slider position 50.
    CPolyline zigzag;
    for (int i = 0; i <= 10; ++i)
        zigzag.AddPoint(i * 10.0, (i % 2) ? 0.5 : 0.0);
    // SetPos does not notify the parent, so the scroll message of a dragged thumb is sent by hand,
    // with the position in the high word and the slider's handle as LPARAM.
    auto slide = [](CWnd* dlg, int pos) {
        auto* slider = static_cast<CSliderCtrl*>(dlg->GetDlgItem(IDC_EO_SLIDER));
        slider->SetPos(pos);
        dlg->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(slider->GetSafeHwnd()));
    };
    int questions = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box) {
            // Counted before the comparison, so the first question is answered No and later ones
            // Yes.
            ++questions;
            static_cast<CDialog*>(box)->EndDialog(questions == 1 ? IDNO : IDYES);
        },
        0);
    CTestDriver::OnDialog(IDD_MT_EDIT_OBJECT, [&](CWnd* w) {
        EXPECT_EQ(ComboText(w, IDC_EO_METHOD), CString(L"Generalize"));
        slide(w, 50); // tolerance sqrt(100 x 50 x 0.01) = 7.07: the zig-zag goes
        // Only the two end points survive: 11 - 2 = 9.
        EXPECT_EQ(CTestDriver::GetText(w, IDC_EO_REPORT), CString(L"Points removed:\n 9 out of 11."));
        slide(w, 0); // back to 0 keeps the changed flag
        EXPECT_TRUE(static_cast<CEditObjectDlg*>(w)->m_bChanged);
        CTestDriver::SaveSnapshot(w, MapToolsSnapshot("edit_object.png").c_str());
        CTestDriver::PressButton(w, IDCANCEL); // No: stays open
        CTestDriver::PressButton(w, IDCANCEL); // Yes: closes
    });
    CEditObjectDlg dlg;
    dlg.SetSourcePolyline(zigzag);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(questions, 2);

    // OK without touching the slider gives the source back unchanged.
    CTestDriver::OnDialog(IDD_MT_EDIT_OBJECT, [&](CWnd* w) { CTestDriver::PressButton(w, IDOK); });
    CEditObjectDlg untouched;
    untouched.SetSourcePolyline(zigzag);
    EXPECT_EQ(untouched.DoModal(), IDOK);
    CPolyline result;
    ASSERT_TRUE(untouched.GetResult(result));
    EXPECT_EQ(result.GetNumPoints(), 11);
    // A line without extent is not generalised.
    CPolyline dot;
    // Two equal points make a line of length 0; moving the slider must neither remove one nor set
    // the changed flag.
    dot.AddPoint(5, 5);
    dot.AddPoint(5, 5);
    CTestDriver::OnDialog(IDD_MT_EDIT_OBJECT, [&](CWnd* w) {
        slide(w, 30);
        CTestDriver::PressButton(w, IDOK);
    });
    CEditObjectDlg flat;
    flat.SetSourcePolyline(dot);
    EXPECT_EQ(flat.DoModal(), IDOK);
    EXPECT_FALSE(flat.m_bChanged);
    EXPECT_TRUE(flat.GetResult(result));
    EXPECT_EQ(result.GetNumPoints(), 2);
    // Without a source polyline there is no result to give, and GetResult has to say so.
    CEditObjectDlg empty;
    EXPECT_FALSE(empty.GetResult(result));
}
