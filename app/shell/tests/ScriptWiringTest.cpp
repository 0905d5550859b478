// Scripts run by the program: the Run Script path reaches the application's redlining layer and
// last manual position, a resident script hears the script buttons' user commands, and the host
// ends with the application.
#include "ShellTestUtil.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "geometry/CTextFile.h"
#include "scripthost/CMacroRecorder.h"
#include "scripthost/CScriptHost.h"
#include "ui/MessageBox.h"

#include <fstream>

namespace
{
class ScriptWiring : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"scripts.udf"));
    }
    CString Write(const wchar_t* name, const wchar_t* text)
    {
        const CString path = app->m_DataFolder + name;
        CTextFile f;
        EXPECT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.WriteString(text);
        f.Close();
        return path;
    }
};
} // namespace

TEST_F(ScriptWiring, ScriptsReachTheProgramAndHearItsUserCommands)
{
    ASSERT_NE(app->m_pScriptHost, nullptr);
    ASSERT_TRUE(ShellServices().runScript);
    const int before = app->m_RedlineLayer.GetCount();
    const CString path = Write(L"resident.bas", L"x = orva_cadrectangle(1, 100, 200, 150, 260)\n"
                                                L"x = orva_setlastmanualpos(12.5, -3)\n"
                                                L"event create OnUserCommand h\n"
                                                L"stayresident\n"
                                                L"end\n"
                                                L"sub h(v)\n"
                                                L"x = orva_setlastmanualpos(99, 98)\n"
                                                L"endsub\n");
    EXPECT_TRUE(ShellServices().runScript(path));
    EXPECT_EQ(app->m_RedlineLayer.GetCount(), before + 1);
    EXPECT_DOUBLE_EQ(app->m_LastManualX, 12.5);
    EXPECT_DOUBLE_EQ(app->m_LastManualY, -3.0);
    EXPECT_EQ(app->m_pScriptHost->GetResidentCount(), 1);
    // The first script button's command (32936) raises "OnUserCommand" in the resident script.
    View()->SendMessage(WM_COMMAND, 32936, 0);
    EXPECT_DOUBLE_EQ(app->m_LastManualX, 99.0);
    EXPECT_DOUBLE_EQ(app->m_LastManualY, 98.0);
    // A file that does not exist is not run.
    EXPECT_FALSE(ShellServices().runScript(app->m_DataFolder + L"missing.bas"));
}

TEST_F(ScriptWiring, ScriptsStartAndStopTheApplicationsMacroRecorder)
{
    ASSERT_NE(app->m_pMacroRecorder, nullptr);
    const CString start = Write(L"start.bas", L"x = orva_start_macro(\"\\rec.arf\")\n");
    EXPECT_TRUE(ShellServices().runScript(start));
    EXPECT_EQ(app->m_pMacroRecorder->GetState(), CMacroRecorder::STATE_RECORDING);
    EXPECT_EQ(app->m_pMacroRecorder->GetFileName(), CString(L"\\rec.arf"));
    const CString stop = Write(L"stop.bas", L"x = orva_stop_macro()\n");
    EXPECT_TRUE(ShellServices().runScript(stop));
    EXPECT_EQ(app->m_pMacroRecorder->GetState(), CMacroRecorder::STATE_IDLE);
}

namespace
{
std::vector<MSG> g_played; // what the macro playback posted

void PlayedTap(const MSG& msg)
{
    g_played.push_back(msg);
}
} // namespace

// A macro file from someone else: its window messages (WM_SETTEXT with a pointer of 1,
// WM_GETTEXT, WM_QUIT) and a key whose values are out of range are skipped and counted, said once
// when the playback ends; the keys among them reach the focus window, and the program runs on.
TEST_F(ScriptWiring, MacroPlaybackPostsOnlyInputEvents)
{
    ASSERT_NE(app->m_pMacroRecorder, nullptr);
    // WM_KEYDOWN 'A', WM_CHAR 'a', WM_KEYUP 'A'; 12 WM_SETTEXT, 13 WM_GETTEXT, 18 WM_QUIT, a key
    // with a paramL beyond its word, a tap far beyond any screen.
    const CString macro = Write(L"gift.arf", L"0,256,65,1,0\n"
                                             L"0,12,0,1,5\n"
                                             L"0,258,97,1,10\n"
                                             L"0,13,100,1,15\n"
                                             L"0,18,0,0,20\n"
                                             L"0,256,1048641,1,25\n"
                                             L"0,513,70000,5,30\n"
                                             L"0,257,65,1,35\n");
    View()->SetFocus();
    const HWND focus = ::GetFocus();
    ASSERT_NE(focus, nullptr);
    std::vector<std::wstring> said;
    CTestDriver::OnText(
        L"macro file",
        [&](CWnd* box)
        {
            said.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.GetString());
            EndModal(box, IDOK);
        },
        0);
    g_played.clear();
    AfxSetInputTap(PlayedTap);
    const CString play = Write(L"play.bas", L"x = orva_play_macro(\"" + macro + L"\")\n");
    EXPECT_TRUE(ShellServices().runScript(play));
    EXPECT_TRUE(PumpUntil([&] { return !app->m_pMacroRecorder->IsPlaying(); }, std::chrono::seconds(30)));
    CTestDriver::DispatchPending();
    AfxSetInputTap(nullptr);

    std::vector<UINT> messages;
    for (const MSG& msg : g_played)
    {
        messages.push_back(msg.message);
        EXPECT_EQ(msg.hwnd, focus);
    }
    EXPECT_EQ(messages, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(L"5 line(s)"), std::wstring::npos) << DevicePath::WideToUtf8(said[0]);
    // No quit is waiting and the program goes on: a script runs and the frame is there.
    MSG quit;
    EXPECT_FALSE(::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_TRUE(::IsWindow(app->m_pMainWnd->GetSafeHwnd()));
    const CString after = Write(L"after.bas", L"x = orva_setlastmanualpos(7, 8)\n");
    EXPECT_TRUE(ShellServices().runScript(after));
    EXPECT_DOUBLE_EQ(app->m_LastManualX, 7.0);
}

// A script reads a whole 10 MB file as bytes: one array item per byte would pass the largest
// array, so the script gets its error before anything is read, and the program runs on.
TEST_F(ScriptWiring, ReadOfAWholeLargeFileIsTheScriptsError)
{
    const CString big = app->m_DataFolder + L"big.bin";
    {
        std::ofstream out(HostPath(big), std::ios::binary);
        out << std::string(10 * 1024 * 1024, 'x');
    }
    std::vector<std::wstring> errors;
    CTestDriver::OnText(
        L"Incorrect array size",
        [&](CWnd* box)
        {
            errors.push_back(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT).GetString());
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    const CString script = Write(L"big.bas", L"open \"" + big +
                                                 L"\" as 1\n"
                                                 L"v = read(1, filesize(1), 1)\n"
                                                 L"close 1\n"
                                                 L"x = orva_setlastmanualpos(3, 4)\n");
    EXPECT_TRUE(ShellServices().runScript(script));
    EXPECT_EQ(errors.size(), 1u);
    // The script went on after its error, and the program runs further scripts.
    EXPECT_DOUBLE_EQ(app->m_LastManualX, 3.0);
    const CString after = Write(L"after.bas", L"x = orva_setlastmanualpos(7, 8)\n");
    EXPECT_TRUE(ShellServices().runScript(after));
    EXPECT_DOUBLE_EQ(app->m_LastManualX, 7.0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// What a script reads of the program's settings comes from the program: the named coordinate
// system (a zone file in use) as items 10 and 11 of orva_coordsys, the folders and files of
// orva_getdirs and orva_getsysfiles, and the registry key of the program's own profile, where
// the script's values land.
TEST_F(ScriptWiring, ScriptsReadTheProgramsZoneFileFoldersAndProfile)
{
    app->m_UseZoneFile = true;
    app->m_ZoneFile = app->m_DataFolder + L"Site Grid.zon";
    app->m_BackupFolder = L"\\Backup\\";
    const CString path =
        Write(L"settings.bas", L"c = orva_coordsys()\n"
                               L"x = orva_createregistryvalue(\"Probe\", \"Named\", c[9])\n"
                               L"x = orva_createregistryvalue(\"Probe\", \"Name\", c[10])\n"
                               L"d = orva_getdirs()\n"
                               L"x = orva_createregistryvalue(\"Probe\", \"Data\", d[1])\n"
                               L"x = orva_createregistryvalue(\"Probe\", \"Backup\", d[2])\n"
                               L"f = orva_getsysfiles()\n"
                               L"x = orva_createregistryvalue(\"Probe\", \"Project\", f[0])\n");
    ASSERT_TRUE(ShellServices().runScript(path));
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"Named", 0)), 1);
    EXPECT_EQ(app->GetProfileString(L"Probe", L"Name", L"?"), CString(L"Site Grid.zon"));
    EXPECT_EQ(app->GetProfileString(L"Probe", L"Data", L"?"), app->m_DataFolder);
    EXPECT_EQ(app->GetProfileString(L"Probe", L"Backup", L"?"), CString(L"\\Backup\\"));
    EXPECT_EQ(
        app->GetProfileString(L"Probe", L"Project", L"?").CompareNoCase(app->m_DataFolder + L"scripts.udf"),
        0);
}
