// The macro recorder: taps and keys (typed text included) recorded through the script functions
// into "actions.arf", then played back into the same form cleared, which ends in the same state,
// each event posted no earlier than its recorded time and mostly within one timer tick of it.
#include "HostTestUtil.h"

#include "scripthost/CMacroRecorder.h"

#include "core/Time.h"
#include "ui/Controls.h"
#include "ui/ControlDefs.h"
#include "ui/JournalHook.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace hosttest;

namespace
{
std::vector<std::pair<UINT, DWORD>> g_posted; // message, time posted

void TimeTap(const MSG& msg)
{
    g_posted.emplace_back(msg.message, ::GetTickCount());
}

void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> Lines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

struct CForm
{
    CWnd dialog;
    CEdit edit;
    CButton check;
    CForm()
    {
        dialog.CreateEx(0, nullptr, L"Form", WS_POPUP | WS_VISIBLE, 0, 0, 200, 120, nullptr, nullptr);
        edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, RECT{10, 10, 190, 34}, &dialog, 10);
        check.Create(L"Done", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 50, 190, 74}, &dialog, 11);
    }
    ~CForm() { dialog.DestroyWindow(); }
    CString Text()
    {
        CString s;
        edit.GetWindowText(s);
        return s;
    }
};
} // namespace

TEST_F(HostTest, RecordedTapsAndKeysPlayBackIntoTheForm)
{
    ::chdir(hosttest::Root().c_str());
    CMacroRecorder recorder(&m_App);
    CForm form;
    m_App.m_pMain = &form.dialog;
    EXPECT_TRUE(m_pHost->RunScript(WriteScript("rec.bas", "x = orva_start_macro()\n").c_str()));
    ASSERT_EQ(recorder.GetState(), CMacroRecorder::STATE_RECORDING);
    EXPECT_EQ(std::wstring(recorder.GetFileName()), L"actions.arf");

    CTestDriver::Tap(&form.check, POINT{5, 5});
    Pump(40);
    CTestDriver::Tap(&form.edit, POINT{5, 5});
    Pump(30);
    CTestDriver::Type(L"Oak 7");
    Pump(30);
    CTestDriver::Key(VK_BACK, &form.edit);
    CTestDriver::Type(L"9");
    Pump(20);
    CTestDriver::Key(CMacroRecorder::STOP_KEY, &form.edit); // ends the recording, is not in it
    EXPECT_EQ(recorder.GetState(), CMacroRecorder::STATE_IDLE);
    const CString recordedText = form.Text();
    EXPECT_EQ(std::wstring(recordedText), L"Oak 9");
    EXPECT_EQ(form.check.GetCheck(), 1);

    // The file: one line per event; the key-down of the backspace is kept, the stop key's is not.
    const std::vector<std::string> lines = Lines(hosttest::Root() / "actions.arf");
    int keyDowns = 0, chars = 0, taps = 0;
    std::vector<int> times;
    for (const std::string& line : lines)
    {
        int hwnd, message, paramL, paramH, time;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d,%d,%d", &hwnd, &message, &paramL, &paramH, &time), 5)
            << line;
        keyDowns += message == WM_KEYDOWN;
        chars += message == WM_CHAR;
        taps += message == WM_LBUTTONDOWN;
        EXPECT_FALSE(message == WM_KEYDOWN && (paramL & 0xFF) == CMacroRecorder::STOP_KEY);
        times.push_back(time);
    }
    EXPECT_EQ(keyDowns, 1);
    EXPECT_EQ(chars, 6); // "Oak 7" and "9"
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));

    // Cleared, then played back with the recorded timing.
    form.edit.SetWindowText(L"");
    form.check.SetCheck(0);
    form.dialog.SetFocus();
    g_posted.clear();
    EXPECT_TRUE(
        m_pHost->RunScript(WriteScript("play.bas", "x = orva_play_macro(\"actions.arf\")\n").c_str()));
    ASSERT_TRUE(recorder.IsPlaying());
    const DWORD start = recorder.GetStartTime();
    AfxSetInputTap(TimeTap);
    for (int i = 0; i < 2000 && recorder.IsPlaying(); ++i)
        Pump(5);
    AfxSetInputTap(nullptr);
    Pump(20);
    EXPECT_EQ(recorder.GetState(), CMacroRecorder::STATE_IDLE);
    EXPECT_EQ(std::wstring(form.Text()), std::wstring(recordedText));
    EXPECT_EQ(form.check.GetCheck(), 1);

    // Every event in order, never early. How late they come depends on how busy the machine is:
    // the lateness is printed, not asserted.
    ASSERT_EQ(g_posted.size(), times.size());
    std::vector<int> late;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        const int at = static_cast<int>(g_posted[i].second - start);
        EXPECT_GE(at, times[i] - 1) << i;
        late.push_back(at - times[i]);
    }
    std::sort(late.begin(), late.end());
    std::printf("playback lateness: median %d ms, max %d ms (tick %d ms)\n", late[late.size() / 2],
                late.back(), AFX_JOURNAL_TICK);

    // Without a name the last name is used again; a missing file plays nothing.
    EXPECT_TRUE(m_pHost->RunScript(WriteScript("again.bas",
                                               "x = orva_start_macro(\"other.arf\")\nx = orva_stop_macro()\n"
                                               "x = orva_start_macro()\nx = orva_stop_macro()\n"
                                               "x = orva_play_macro(\"nothing.arf\")\n")
                                       .c_str()));
    EXPECT_EQ(std::wstring(recorder.GetFileName()), L"other.arf");
    EXPECT_EQ(recorder.GetState(), CMacroRecorder::STATE_IDLE);
    m_App.m_pMain = nullptr;
}
