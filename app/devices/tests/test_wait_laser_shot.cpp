// The "Waiting for Laser Shot" box: its text names the laser port, Cancel sets the flag and
// closes it.
#include "devices/WaitLaserShotDlg.h"

#include "res/DevicesRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

TEST(WaitLaserShotDlgTest, TextNamesThePortAndCancelCloses)
{
    CWaitLaserShotDlg dlg(3);
    // The constructor alone has to make the window: nothing here calls Create or DoModal.
    ASSERT_TRUE(dlg.GetSafeHwnd());
    CString text;
    dlg.GetDlgItemText(IDC_WAIT_LASER_TEXT, text);
    EXPECT_NE(text.Find(L"make sure the laser is connected to port 3. Also check"), -1);
    EXPECT_EQ(text.Find(L"Take your shot now.\n\n"), 0);
    EXPECT_FALSE(dlg.IsCancelled());
    // A folder named in the environment wins; otherwise the picture goes beside the test
    // executable, so the working directory does not matter.
    const char* chosen = std::getenv("ORVA_SNAPSHOT_DIR");
    const std::filesystem::path folder =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "snapshots";
    std::filesystem::create_directories(folder);
    CTestDriver::DispatchPending();
    EXPECT_TRUE(CTestDriver::SaveSnapshot(&dlg, (folder / "wait_laser_shot.png").string().c_str()));
    // SendMessage returns after the handler has run, so both results can be checked without
    // dispatching. The flag stays readable because the C++ object outlives its window.
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_FALSE(dlg.GetSafeHwnd());
}
