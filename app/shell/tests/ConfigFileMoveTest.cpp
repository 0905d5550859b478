// Basemap Options File > Load with a configuration file outside the data folder: the program asks
// to move it there. Yes moves it and loads it from there; No, a refused overwrite of a file of the
// same name, or a move that fails leave the file where it was, unchanged, and load nothing.
#include "ShellTestUtil.h"

#include "basemapui/CBasemapOptionsFileDlg.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapUiRes.h"
#include "res/FoundationRes.h"

#include "core/CFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
std::string Contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string("<missing>");
}

struct MoveCase
{
    const char* what;
    int answerMove;    // the answer to "not in the proper directory"
    bool targetExists; // a file of that name already lies in the data folder
    bool sourceOpen;   // the file is open elsewhere, so it cannot be moved
    bool loaded;       // the dialog loads the file from the data folder
    std::wstring last; // the start of the last message shown
};
} // namespace

TEST_F(ShellFixture, LoadingAConfigFileFromElsewhereOffersToMoveIt)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"offer.udf"));
    const CString data = app->m_DataFolder;
    const CString source = L"\\elsewhere\\site.bmc";
    const CString target = data + L"site.bmc";
    const MoveCase cases[] = {
        {"No", IDNO, false, false, false, L"The file 'site.bmc' is not in the proper directory."},
        {"Yes", IDYES, false, false, true, L"The file 'site.bmc' is not in the proper directory."},
        {"Yes, overwrite refused", IDYES, true, false, false,
         L"The file '" + std::wstring(target) + L"' already"},
        {"Yes, the move fails", IDYES, false, true, false,
         L"The file '" + std::wstring(target) + L"' already"},
    };
    for (const MoveCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(HostPath(L"\\elsewhere"));
        std::filesystem::create_directories(HostPath(L"\\elsewhere"));
        std::ofstream(HostPath(source), std::ios::binary) << "[Basemap]\r\nchosen\r\n";
        std::filesystem::remove(HostPath(target));
        if (c.targetExists)
            std::ofstream(HostPath(target), std::ios::binary) << "[Basemap]\r\nolder\r\n";
        CFile held;
        if (c.sourceOpen)
        {
            ASSERT_TRUE(held.Open(source, CFile::modeRead | CFile::shareDenyNone));
        }

        std::vector<std::wstring> shown;
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [&](CWnd* w)
            {
                const CString text = static_cast<CMessageBoxDlg*>(w)->m_strText;
                shown.emplace_back(text.GetString());
                const bool question = text.Find(L"Move it to") >= 0;
                static_cast<CDialog*>(w)->EndDialog(question                       ? c.answerMove
                                                    : text.Find(L"Overwrite") >= 0 ? IDNO
                                                                                   : IDOK);
            },
            -1);
        // The user walks the file dialog to the file: up to the root, into the folder, the name.
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [](CWnd* f)
                              {
                                  for (const wchar_t* step : {L"\\", L"elsewhere", L"site.bmc"})
                                  {
                                      CTestDriver::SetText(f, IDC_FILE_NAME, step);
                                      CTestDriver::PressButton(f, IDC_FILE_OK);
                                  }
                              });
        // Load; a dialog that loaded nothing stays open and the user leaves it with Cancel.
        CTestDriver::OnDialog(IDD_BASEMAP_OPTIONS_FILE,
                              [](CWnd* o)
                              {
                                  CTestDriver::PressButton(o, IDC_BOF_LOAD);
                                  auto* options = static_cast<CBasemapOptionsFileDlg*>(o);
                                  if (::IsWindow(o->m_hWnd) && options->ContinueModal())
                                      options->OnCancel();
                              });
        CBasemapOptionsFileDlg dlg(L"before.bmc", app->m_ProjectPath, app->GetMainFrame());
        const size_t unanswered = CTestDriver::Unanswered().size();
        dlg.DoModal();
        EXPECT_EQ(CTestDriver::Unanswered().size(), unanswered) << "every window of the road was answered";
        held.Close();
        CTestDriver::Reset(); // the message handler refers to this case
        CTestDriver::Arm();

        EXPECT_EQ(dlg.m_bLoaded, c.loaded);
        EXPECT_EQ(dlg.m_strName, c.loaded ? target : CString(L"before.bmc"));
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().rfind(c.last, 0), 0u) << std::string(shown.back().begin(), shown.back().end());
        if (c.loaded)
        {
            EXPECT_FALSE(std::filesystem::exists(HostPath(source)));
            EXPECT_EQ(Contents(HostPath(target)), "[Basemap]\r\nchosen\r\n");
        }
        else
        {
            EXPECT_EQ(Contents(HostPath(source)), "[Basemap]\r\nchosen\r\n");
            EXPECT_EQ(Contents(HostPath(target)), c.targetExists ? "[Basemap]\r\nolder\r\n" : "<missing>");
        }
    }
}
