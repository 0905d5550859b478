// Resident scripts that hear every fix of the emulated receiver while one of their handlers waits
// in a box: a box of the script, the error box of the script, and a box of the program over an open
// dialog. A handler never starts inside its own earlier call: the fixes that come meanwhile wait,
// and the newest of them comes when the handler has returned; an error box's Cancel ends the
// script. The sanitizer build runs these.
#include "GpsFeed.h"
#include "ScriptRoad.h"
#include "VertexSelection.h"

#include "devices/tests/PtyPeer.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSEngine.h"
#include "logging/CLoggedDataDlgs.h"
#include "mapcontrol/CMapControl.h"
#include "res/LoggingRes.h"
#include "scripthost/CScriptHost.h"
#include "shell/ShellHints.h"

using namespace scriptroad;

namespace
{
// The time of day of the first fix of the emulation log, seconds since midnight (10:00:00 UTC);
// each later fix is one second later.
constexpr int kFirstFixTime = 10 * 3600;
constexpr int kFixes = 3000;

// An emulation log of kFixes GGA sentences, one second apart, walking north from 47.6 N 122.33 W.
void WriteEmulationLog(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kFixes; ++i)
    {
        const int t = kFirstFixTime + i;
        char body[128];
        std::snprintf(body, sizeof body,
                      "GPGGA,%02d%02d%02d.00,%09.4f,N,12219.8000,W,1,08,0.9,50.0,M,-17.0,M,,", t / 3600,
                      t / 60 % 60, t % 60, 4736.0 + 0.0001 * i);
        out << devtest::Nmea(body);
    }
}

// Counts the positions that reach the program (its hint 12 with a new position).
class CFixCounter : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == SHELL_HINT_GPS_DATA && data && KindOfPostedRecord(data).position)
            ++m_nFixes;
    }
    int m_nFixes = 0;
};

class HandlerRoad : public ScriptRoad
{
protected:
    // The project, then the receiver on its emulation log, playing fast.
    void StartWithEmulatedReceiver(const wchar_t* project)
    {
        ASSERT_NO_FATAL_FAILURE(StartWithProject(project));
        const CString log = DeviceFile(L"walk.log");
        WriteEmulationLog(HostPath(log));
        app->m_FollowLocation = false;
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = true;
        app->m_GpsEngine.m_EmulationFile = log;
        app->m_GpsEngine.m_nEmulationLineMs = 40;
        ASSERT_TRUE(app->ActivateGpsReceiver());
    }
    void TearDown() override
    {
        app->m_GpsEngine.Stop();
        ScriptRoad::TearDown();
    }
    // Lets the program run until n more positions than now have reached it.
    bool WaitForFixes(int n)
    {
        const int until = fixes.m_nFixes + n;
        return PumpUntil([&] { return fixes.m_nFixes >= until; }, std::chrono::seconds(60));
    }
    // The interpreter of a resident script.
    COrvaBasic* Resident(const CString& path) const { return app->m_pScriptHost->FindResidentScript(path); }

    CFixCounter fixes;
};
} // namespace

// A resident script's handler of the fixes opens a box on the first fix. While the box is up,
// fixes keep coming and none of them starts a second call: the script's own count of the calls in
// progress never passes one. After OK the handler hears the newest fix that came meanwhile, once.
TEST_F(HandlerRoad, AHandlerThatWaitsInItsBoxHearsTheNewestFixAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(StartWithEmulatedReceiver(L"box.udf"));
    const CString script = DeviceFile(L"boxfix.bas"), out = DeviceFile(L"boxfix.txt");
    WriteScript(script, L"global inside\nglobal most\nglobal calls\nglobal heard\n"
                        L"inside = 0\nmost = 0\ncalls = 0\nheard = \"\"\n"
                        L"event create OnNewGPSData fix\nstayresident\nend\n"
                        L"sub fix(v)\ninside = inside + 1\nif inside > most then\nmost = inside\nendif\n"
                        L"calls = calls + 1\nheard = heard + format(v[7], \"%.0f\") + \" \"\n"
                        L"if calls = 1 then\nprint \"The first fix came\"\nendif\ninside = inside - 1\n"
                        L"open \"" +
                            std::wstring(out.GetString()) +
                            L"\" for output text as 8\nx = writeline(8, format(most, \"%.0f\"))\n"
                            L"x = writeline(8, format(calls, \"%.0f\"))\nx = writeline(8, heard)\nclose 8\n"
                            L"endsub\n");
    int boxes = 0, fixesAtOk = -1;
    scriptBox = [&](CWnd* box)
    {
        ++boxes;
        if (boxes == 1)
        {
            // The box waits while fixes come; then the receiver stops, what it sent has
            // reached the program, and the box is answered.
            EXPECT_TRUE(WaitForFixes(8));
            app->m_GpsEngine.Stop();
            CTestDriver::DispatchPending();
            fixesAtOk = fixes.m_nFixes;
        }
        CTestDriver::PressButton(box, IDOK);
    };
    const int before = fixes.m_nFixes;
    RunScriptCommand(script);
    ASSERT_TRUE(PumpUntil([&] { return fixesAtOk >= 0; }, std::chrono::seconds(60)))
        << "no fix reached the box";
    CTestDriver::DispatchPending();

    const std::vector<std::string> lines = ReadLines(HostPath(out));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1") << "the most calls in progress at one time";
    EXPECT_EQ(lines[1], "2") << "the first fix, then the newest one after OK";
    EXPECT_EQ(boxes, 1);
    // The emulation log gives the n-th position the time of its n-th sentence.
    std::istringstream heard(lines[2]);
    int first = 0, newest = 0;
    heard >> first >> newest;
    EXPECT_GT(first, kFirstFixTime + before - 1);
    EXPECT_EQ(newest, kFirstFixTime + fixesAtOk - 1) << "the newest fix when the box closed";
    EXPECT_GE(newest, first + 8);
}

// A handler with a syntax error in the branch that runs once a fix has satellites: one box, however many
// fixes come while it is up. Cancel ends the script: its handler is gone, and no box opens over
// the next ten fixes.
TEST_F(HandlerRoad, AnErrorInAFixHandlerShowsOneBoxAndCancelEndsTheScript)
{
    ASSERT_NO_FATAL_FAILURE(StartWithEmulatedReceiver(L"error.udf"));
    const CString script = DeviceFile(L"badfix.bas"), out = DeviceFile(L"badfix.txt");
    WriteScript(script, L"global calls\ncalls = 0\nevent create OnNewGPSData fix\nstayresident\nend\n"
                        L"sub fix(v)\ncalls = calls + 1\nopen \"" +
                            std::wstring(out.GetString()) +
                            L"\" for output text as 8\nx = writeline(8, format(calls, \"%.0f\"))\nclose 8\n"
                            L"if v[4] > 0 then\nevent crate OnNewLaserData shot\nendif\nendsub\n"
                            L"sub shot(v)\nendsub\n");
    int boxes = 0, up = 0, mostUp = 0;
    std::string text;
    scriptBox = [&](CWnd* box)
    {
        ++boxes;
        mostUp = std::max(mostUp, ++up);
        if (boxes == 1)
        {
            text = Narrow(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
            EXPECT_TRUE(WaitForFixes(5)) << "fixes come while the box is up";
        }
        CTestDriver::PressButton(box, IDCANCEL);
        --up;
    };
    RunScriptCommand(script);
    ASSERT_TRUE(PumpUntil([&] { return boxes > 0; }, std::chrono::seconds(60)))
        << "no fix reached the handler";
    EXPECT_TRUE(WaitForFixes(10));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(mostUp, 1);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Syntax error");
    EXPECT_NE(text.find("event crate OnNewLaserData shot"), std::string::npos) << text;
    // The script has ended: it has no handler of the fixes any more, and it ran once.
    COrvaBasic* resident = Resident(script);
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(resident->EventFind(L"OnNewGPSData"), nullptr);
    EXPECT_EQ(ReadLines(HostPath(out)), std::vector<std::string>{"1"});
}

// A script armed once deletes the newest feature on the next fix and clears its flag after telling
// the user in a box of the program; Logged Data Info is open on that feature. Fixes come while the
// box is up: they wait for the handler, which by then is disarmed. Exactly one feature is gone
// from the project read back from its file.
TEST_F(HandlerRoad, AOncePerArmingDeleteHandlerDeletesOneFeatureWithADialogOpen)
{
    ASSERT_NO_FATAL_FAILURE(StartWithEmulatedReceiver(L"armed.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    auto* map = static_cast<CMapControl*>(View()->GetMapControl());
    ASSERT_NE(map, nullptr);
    // Three fences of two points each, far enough apart to be tapped alone.
    std::vector<CUdfFeatureRecord*> fences;
    for (int i = 0; i < 3; ++i)
    {
        doc->m_LogTarget.Reset();
        auto* fence = new CUdfFeatureRecord;
        fence->m_strName = L"Fence";
        fence->m_nKind = UDF_KIND_LINE;
        const double lat = 47.60 + 0.004 * i;
        ASSERT_TRUE(LogPointInto(*doc, fence, lat, -122.33, 5000 + 10 * i));
        ASSERT_TRUE(LogPointInto(*doc, fence, lat + 0.0004, -122.3305, 5001 + 10 * i));
        ASSERT_TRUE(doc->EndFeature(fence));
        fences.push_back(fence);
    }
    doc->m_LogTarget.Reset();
    std::vector<std::uint32_t> ids;
    for (CUdfFeatureRecord* f : fences)
        ids.push_back(f->GetId());

    const CString script = DeviceFile(L"armed.bas");
    WriteScript(
        script,
        L"global armed\narmed = 1\nevent create OnNewGPSData fix\nstayresident\nend\n"
        L"sub fix(v)\nif armed = 1 then\nid = orva_udf_getlastfeaturenumber()\n"
        L"do while id > 0\nif orva_udf_getfeaturenumpoints(id) > 0 then\nx = orva_udf_featuredelete(id)\n"
        L"x = orva_messagebox(\"The newest feature was deleted.\")\nid = 0\nelse\nid = id - 1\n"
        L"endif\nloop\narmed = 0\nendif\nendsub\n");
    bool waited = false;
    whileMessageUp = [&](CMessageBoxDlg* box)
    {
        if (!waited && box->m_strText == CString(L"The newest feature was deleted."))
        {
            waited = true;
            EXPECT_TRUE(WaitForFixes(5)) << "fixes come while the box is up";
        }
    };
    // Logged Data Info on the newest fence; the script is armed while it is open.
    bool opened = false;
    CTestDriver::OnDialog(
        IDD_LOGGED_DATA_INFO,
        [&](CWnd* w)
        {
            opened = true;
            RunScriptCommand(script);
            auto* dialog = static_cast<CDialog*>(w);
            EXPECT_TRUE(PumpUntil([&] { return !dialog->ContinueModal(); }, std::chrono::seconds(60)))
                << "Logged Data Info stayed open on the deleted feature";
        });
    TapVertexWithEditingStylus(*map, fences[2], fences[2]->m_Points.GetHead());
    ASSERT_NE(map->GetSelection(), nullptr);
    map->SendMessage(WM_COMMAND, 32984, 0);
    CTestDriver::DispatchPending();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(waited);
    // More fixes come to the disarmed handler.
    EXPECT_TRUE(WaitForFixes(5));
    app->m_GpsEngine.Stop();
    CTestDriver::DispatchPending();

    EXPECT_EQ(std::count(messages.begin(), messages.end(), CString(L"The newest feature was deleted.")), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), CString(L"The feature has been deleted.")), 1);
    const auto back = ReadBack(*doc);
    ASSERT_NE(back, nullptr);
    std::vector<std::uint32_t> kept;
    for (const auto& [id, feature] : back->m_Features)
        kept.push_back(id);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{ids[0], ids[1]}));
}
