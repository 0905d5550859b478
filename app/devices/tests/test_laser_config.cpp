// The Laser Configuration dialog on a fake profile: the page shown first, the method rule that
// moves the reference away from "Last Point", and what OK stores.
#include "devices/LaserConfigDlg.h"

#include "res/DevicesRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace
{
class ConfigProfile : public CLaserProfile
{
public:
    int GetInt(const wchar_t* key, int def) override
    {
        const auto it = ints.find(key);
        return it == ints.end() ? def : it->second;
    }
    CString GetString(const wchar_t*, const wchar_t* def) override { return CString(def); }
    void WriteInt(const wchar_t* key, int value) override { ints[key] = value; }
    void WriteString(const wchar_t* key, const CString& value) override { strings[key] = value.Str(); }
    int GetLogWith() override { return 2; }
    std::map<std::wstring, int> ints;
    std::map<std::wstring, std::wstring> strings;
};
} // namespace

TEST(LaserConfigDlgTest, TraversePageFirstMethodRuleAndOk)
{
    ConfigProfile profile;
    CLaserSettings settings(profile);
    settings.Load();
    settings.m_RefLsr = 0;
    settings.m_MethodLsr = 2;
    CLaserConfigDlg dlg(settings, 2);
    ASSERT_TRUE(dlg.Create(IDD_LASER_CONFIG, nullptr));
    CString title;
    dlg.GetWindowText(title);
    EXPECT_EQ(title, CString(L"Offset/Traverse Options"));
    EXPECT_EQ(dlg.m_Tab.GetCurSel(), 1) << "logging with the laser shows Traverse Mode first";
    CLaserMethodPageBase& page = dlg.m_MethodPage;
    EXPECT_TRUE(page.GetDlgItem(IDC_LASER_REF_LAST)->IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(IDC_LASER_REF_GPS)->IsWindowVisible());
    CString offsets;
    dlg.m_GpsPage.GetDlgItemText(IDC_LASER_USE_OFFSETS, offsets);
    EXPECT_EQ(offsets, CString(L"Allow Offsets"));

    // Range triangulation cannot start from the last point: the reference moves to the map.
    // (The button ids are not one range, so the buttons are set one by one.)
    page.CheckDlgButton(IDC_LASER_AZIMUTH, BST_UNCHECKED);
    page.CheckDlgButton(IDC_LASER_RANGE_TRIANGULATION, BST_CHECKED);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LASER_RANGE_TRIANGULATION, BN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(IDC_LASER_RANGE_TRIANGULATION)->GetSafeHwnd()));
    EXPECT_EQ(page.m_Reference, 1);
    EXPECT_FALSE(page.GetDlgItem(IDC_LASER_REF_LAST)->IsWindowEnabled());
    EXPECT_FALSE(page.GetDlgItem(IDC_LASER_AZ_AUTO)->IsWindowEnabled());

    dlg.ShowWindow(SW_SHOW); // as the modal run shows it
    CTestDriver::DispatchPending();
    // The height row shows below the pages, with the display unit beside the edit.
    EXPECT_EQ(CTestDriver::GetText(&dlg, IDC_LASER_HEIGHT_UNITS), CString(L" m"));
    CWnd* label = CTestDriver::FindChildByText(&dlg, L"Height of Instrument");
    ASSERT_NE(label, nullptr);
    RECT labelRect{}, editRect{};
    label->GetWindowRect(&labelRect);
    dlg.GetDlgItem(IDC_LASER_HEIGHT)->GetWindowRect(&editRect);
    EXPECT_LT(labelRect.bottom - labelRect.top, 40) << "the label is not stretched over the dialog";
    EXPECT_LE(labelRect.right, editRect.left);
    const char* chosen = std::getenv("ORVA_SNAPSHOT_DIR");
    const std::filesystem::path folder =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "snapshots";
    std::filesystem::create_directories(folder);
    CTestDriver::SaveSnapshot(&dlg, (folder / "laser_config.png").string().c_str());

    dlg.SetDlgItemText(IDC_LASER_HEIGHT, L"1.5");
    dlg.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(profile.ints[L"LsrMethodLsr"], 0);
    EXPECT_EQ(profile.ints[L"LsrRefLsr"], 1);
    EXPECT_EQ(profile.ints[L"LsrUseGps"], 1);
    EXPECT_EQ(profile.strings[L"LaserHeight"], L"1.500000");
    EXPECT_EQ(settings.m_InstrumentHeight, 1.5);
    EXPECT_EQ(settings.m_MethodLsr, 0);
    if (dlg.GetSafeHwnd())
        dlg.DestroyWindow();
}
