// File Export's own coordinate system through the program: a zone chosen with "Projections..." of
// the shapefile options is the one positions convert in while the dialog is open; when it closes,
// the project's zone is back for every conversion. Grid figures are PROJ's cs2cs (WGS 84 to UTM
// zones 32 and 33) for 48.2 N, 16.37 E.
#include "ShellTestUtil.h"

#include "coordsys/GeodeticTransform.h"
#include "export/CFileExportDlg.h"
#include "foundation/CSettingsDlg.h"
#include "res/ExportRes.h"
#include "shell/CMainSettingsDlg.h"

namespace
{
// Finds the button by its command ID, since ClickButton takes an index, then dispatches pending
// messages so that their effects are in place on return. The window must be a CStackDialog: the
// cast is not checked.
void Press(CWnd* w, int command)
{
    auto* d = static_cast<CStackDialog*>(w);
    d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(command));
    CTestDriver::DispatchPending();
}

// Selects the entry whose whole text matches. A missing entry fails the test, but the ASSERT
// leaves only this function, so the caller carries on.
void Pick(CWnd* page, int id, const wchar_t* text)
{
    auto* combo = static_cast<CComboBox*>(page->GetDlgItem(id));
    ASSERT_NE(combo, nullptr);
    const int i = combo->FindStringExact(-1, text);
    ASSERT_GE(i, 0) << id;
    combo->SetCurSel(i);
    // SetCurSel sends no CBN_SELCHANGE of its own; without this message the page would not be told
    // of the choice.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo->m_hWnd));
    CTestDriver::DispatchPending();
}

// Passes no zone, so the result shows which one the program converts in at the moment of the call.
bool Grid(double& e, double& n)
{
    double h = 0;
    return LatLonToGrid(48.2, 16.37, 0.0, e, n, h, false);
}
} // namespace

TEST_F(ShellFixture, ExportZoneConvertsWhileFileExportIsOpenAndTheProjectsZoneAfterwards)
{
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"exportzone.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    double e = 0, n = 0;
    ASSERT_TRUE(Grid(e, n));
    // Zone 33 is centred on 15 E, so 16.37 E lies 1.37 degrees east of it and the easting exceeds
    // the 500000 of the central meridian.
    ASSERT_NEAR(e, 601799.1458, 0.001);

    // Shapefile options > Projections... > Zone: UTM, WGS84, zone 32 for the export.
    app->WriteProfileInt(L"Persist", L"ExpFmt", 3);
    // The handlers are registered before ID_EXPORT is sent, innermost dialog first, because each
    // dialog is opened from within the handler of the one around it.
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CSettingsDlg*>(w);
                              CTestDriver::TapTab(&d->m_Tab, 1);
                              auto* zone = dynamic_cast<CZoneFilePage*>(d->m_ZonePage.get());
                              ASSERT_NE(zone, nullptr);
                              CProjectionPage& p = zone->m_Projection;
                              CTestDriver::PressButton(&p, 1064);
                              Pick(&p, 1214, L"UTM");
                              Pick(&p, 1215, L"WGS84");
                              Pick(&p, 1021, L"Zone 32");
                              Press(w, IDOK);
                          });
    CTestDriver::OnDialog(IDD_SHP_EXPORT_OPTIONS,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_PROJECTIONS);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    double openE = 0, openN = 0;
    // Stays false if the File Export handler never runs, so the zeros above cannot pass for a
    // result.
    bool converted = false;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_FE_OPTIONS);
                              // The options dialog has closed by now, with IDCANCEL, and the zone
                              // confirmed beneath it must still hold.
                              converted = Grid(openE, openN);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    CTestDriver::DispatchPending();
    ASSERT_TRUE(converted);
    // Zone 32 is centred on 9 E, 7.37 degrees away, hence the much larger easting for the same
    // point.
    EXPECT_NEAR(openE, 1047470.2534, 0.001);
    EXPECT_NEAR(openN, 5364847.4170, 0.001);
    EXPECT_EQ(app->m_Zone3D, 33);
    // Converts anew, as the zone number alone would not prove that conversions follow it.
    ASSERT_TRUE(Grid(e, n));
    EXPECT_NEAR(e, 601799.1458, 0.001) << "the project converts in the export's zone";
    EXPECT_NEAR(n, 5339437.1538, 0.001);
}
