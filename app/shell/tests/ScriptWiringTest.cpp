// Scripts run by the program: the Run Script path reaches the application's redlining layer and
// last manual position, a resident script hears the script buttons' user commands, and the host
// ends with the application.
#include "ShellTestUtil.h"

#include "core/FileApi.h"
#include "geometry/CTextFile.h"
#include "scripthost/CMacroRecorder.h"
#include "scripthost/CScriptHost.h"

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
