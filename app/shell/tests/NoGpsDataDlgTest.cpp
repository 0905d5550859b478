// "No data from the GPS receiver" as the main frame's watchdog opens it through the program's
// hook: OK alone on the command bar, and the session choice that makes the other one moot.
#include "ShellTestUtil.h"

#include "shell/ShellServices.h"
#include "ui/Menu.h"

#include <vector>

// Runs the dialog once per case through the shell's hook and compares what it hands back. The
// handler registered with the test driver does its work inside the modal call: it collects the
// command bar's buttons, taps the case's check boxes, notes whether the other choice is still
// enabled and presses OK. The checks follow once the call has returned.
TEST_F(ShellFixture, NoGpsDataDialogHasOnlyOkAndTheSessionChoiceDisablesTheOther)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(ShellServices().showNoGpsDataDialog);
    struct Case
    {
        const char* name;
        std::vector<int> taps; // check boxes tapped in this order
        bool untilEnabledAtEnd;
        bool untilGained, session;
    };
    // The second case taps the session box twice: the other box must be enabled again, and both
    // results come back false.
    const Case cases[] = {
        {"until gained", {IDC_NODATA_UNTIL_GAINED}, true, true, false},
        {"session on and off again", {IDC_NODATA_SESSION, IDC_NODATA_SESSION}, true, false, false},
        {"session", {IDC_NODATA_SESSION}, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UINT> commands;
        bool untilEnabled = false;
        CTestDriver::OnDialog(IDD_NO_GPS_DATA,
                              [&](CWnd* w)
                              {
                                  CWnd* bar = w->GetDlgItem(AFX_IDW_COMMANDBAR);
                                  ASSERT_NE(bar, nullptr);
                                  const int count = static_cast<int>(bar->SendMessage(TB_BUTTONCOUNT, 0, 0));
                                  for (int i = 0; i < count; ++i)
                                  {
                                      TBBUTTON b{};
                                      bar->SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
                                      // Separators count as buttons on the bar, so they are
                                      // skipped to leave the real commands.
                                      if (!(b.fsStyle & TBSTYLE_SEP))
                                          commands.push_back(static_cast<UINT>(b.idCommand));
                                  }
                                  for (int id : c.taps)
                                      CTestDriver::PressButton(w, id);
                                  // Read after the last tap but before OK, while the dialog's
                                  // controls still exist.
                                  untilEnabled =
                                      w->GetDlgItem(IDC_NODATA_UNTIL_GAINED)->IsWindowEnabled() != FALSE;
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        // Both start as the opposite of what is expected, so a value the dialog fails to write
        // shows up: "session" passes true and false, and must get false and true.
        bool untilGained = !c.untilGained, session = !c.session;
        EXPECT_EQ(ShellServices().showNoGpsDataDialog(untilGained, session), IDOK);
        EXPECT_EQ(commands, std::vector<UINT>{IDOK});
        EXPECT_EQ(untilEnabled, c.untilEnabledAtEnd);
        EXPECT_EQ(untilGained, c.untilGained);
        EXPECT_EQ(session, c.session);
    }
}
