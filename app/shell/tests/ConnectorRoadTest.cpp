// A connector receiver whose connector program is installed where the program does not look by
// itself: the user's location of it ("WCloc" in section "Persist") is where the program starts it
// from. The connector is another program: a stand-in published under "Wendmark Connect" records
// every record it is sent.
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "shell/CMainSettingsDlg.h"

#include "devices/ConnectorReceivers.h"
#include "gps/CGPSEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct Record
{
    std::int32_t code = 0;
    std::int32_t port = 0;
};

// The 40-byte messages the stand-in received: each kept as a 4-byte length and its bytes.
std::vector<Record> ReceivedMessages(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    for (size_t at = 0; at + 4 <= all.size();)
    {
        std::uint32_t n = 0;
        std::memcpy(&n, all.data() + at, 4);
        if (at + 4 + n > all.size())
            break;
        if (n == 40)
        {
            Record r;
            std::memcpy(&r.code, all.data() + at + 4, 4);
            std::memcpy(&r.port, all.data() + at + 4 + 16, 4);
            records.push_back(r);
        }
        at += 4 + n;
    }
    return records;
}

bool HasCode(const std::vector<Record>& records, int code)
{
    return std::any_of(records.begin(), records.end(), [code](const Record& r) { return r.code == code; });
}
} // namespace

#ifdef ORVA_FAKE_CONNECTOR
// The connector program is at "\Tools\Wendmark\WendConnect.exe", outside the folders the program
// knows, and the user's location names it. Choosing the Halvern VKSP on the Receiver page starts
// it from there: it is suspended (message 15) and started on the receiver's port (message 14).
TEST_F(ShellFixture, ConnectorReceiverStartsTheConnectorAtTheUsersLocation)
{
    StartFrame();
    // A connector that an earlier test of this process started ends after its stop message.
    ASSERT_TRUE(PumpUntil([] { return FindConnectorWindow(L"Wendmark Connect") == nullptr; },
                          std::chrono::seconds(60)));
    const CString location = L"\\Tools\\Wendmark\\WendConnect.exe";
    const fs::path host = HostPath(location);
    fs::create_directories(host.parent_path());
    fs::copy_file(ORVA_FAKE_CONNECTOR, host, fs::copy_options::overwrite_existing);
    app->WriteProfileString(L"Persist", L"WCloc", location);
    const fs::path out = fs::path(std::getenv("ORVA_ROOT")) / "connector-wcloc.bin";
    fs::remove(out);
    setenv("ORVA_FAKE_CONNECTOR_TITLE", "Wendmark Connect", 1);
    setenv("ORVA_FAKE_CONNECTOR_OUT", out.c_str(), 1);
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);

    CTestDriver::OnDialog(IDD_SETTINGS,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 6);
                              CWnd* page = &d->m_ReceiverPage;
                              auto* brands = static_cast<CComboBox*>(page->GetDlgItem(1110));
                              ASSERT_GE(brands->SelectString(-1, L"Halvern VKSP"), 0);
                              page->SendMessage(WM_COMMAND, MAKEWPARAM(1110, CBN_SELCHANGE),
                                                reinterpret_cast<LPARAM>(brands->m_hWnd));
                              if (page->IsDlgButtonChecked(1293) == BST_CHECKED)
                                  CTestDriver::PressButton(page, 1293); // "Receiver not used"
                              if (page->IsDlgButtonChecked(1155) == BST_CHECKED)
                                  CTestDriver::PressButton(page, 1155); // emulation
                              PressOk(w);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SETTINGS, 0);
    ASSERT_NE(app->m_GpsEngine.GetReceiver(), nullptr);
    EXPECT_EQ(app->m_GpsEngine.GetReceiver()->GetName(), CString(L"Halvern VKSP"));

    // The program waits a few seconds for the connector's window; on a busy machine the window may
    // come later, and the next start finds the connector running, as a second try of the user does.
    const bool running = PumpUntil([] { return FindConnectorWindow(L"Wendmark Connect") != nullptr; },
                                   std::chrono::seconds(30));
    EXPECT_TRUE(running) << "the connector at the user's location was not started";
    if (running && !PumpUntil([&] { return HasCode(ReceivedMessages(out), 14); }, std::chrono::seconds(5)))
        app->ActivateGpsReceiver();
    std::vector<Record> records;
    PumpUntil(
        [&]
        {
            records = ReceivedMessages(out);
            return HasCode(records, 14);
        },
        std::chrono::seconds(30));
    unsetenv("ORVA_FAKE_CONNECTOR_OUT");
    std::string codes;
    for (const Record& r : records)
        codes += std::to_string(r.code) + " ";
    const auto start =
        std::find_if(records.begin(), records.end(), [](const Record& r) { return r.code == 14; });
    ASSERT_NE(start, records.end()) << codes;
    ASSERT_NE(start, records.begin()) << codes;
    EXPECT_EQ((start - 1)->code, 15) << "suspended before the start: " << codes;
    EXPECT_EQ(start->port, app->m_ReceiverPort) << codes;
    EXPECT_TRUE(app->m_GpsEngine.IsActive());
    EXPECT_TRUE(messages.empty()) << std::string(messages.front().begin(), messages.front().end());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
#endif
