// Macro files, as orva_play_macro plays them: the input is the macro file, in a device root of its
// own, started with CMacroRecorder::StartPlayback and then played through the recorder's playback
// hook as the window layer's journal timer drives it (the next event asked for, then skipped to
// the one after), without waiting for the recorded times and without posting the events: what is
// fuzzed is the reading of the file. A bounded number of events is played; a playback still
// running then is stopped as the stop key stops it.
#include "FreshRoot.h"

#include "scripthost/CMacroRecorder.h"
#include "scripthost/CScriptHost.h"

#include "ui/JournalHook.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace
{
// The program's side of the recorder: no main window (no timer of its own, no redraw), and no one
// to read a message during a fuzz run.
class CFuzzHostApp : public IScriptHostApp
{
public:
    CWnd* GetMainWindow() override { return nullptr; }
    void SetFeatureCodeLock(bool) override {}
    void StartEventLog(const CString&) override {}
    void SetEventLogInterval(int) override {}
    void StopEventLog() override {}
    CString GetProjectPath() override { return CString(); }
    bool GetActiveMapExtents(double&, double&, double&, double&) override { return false; }
    CMenu* GetMainMenu() override { return nullptr; }
    void ShowModeBarPart(int, bool) override {}
    void SetToolbarViewOption(int, bool) override {}
    void UpdateModeBarMenuStates() override {}
    bool SetMapMenuBox(bool) override { return false; }
    void SetModeBoxText(const CString&) override {}
    void ShowMessage(const CString&) override {}
    void RequestMapRedraw() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    const FreshRoot root("scripthost_macro");
    {
        std::ofstream out(root.Path() / "actions.arf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CFuzzHostApp app;
    CMacroRecorder recorder(&app);
    if (!recorder.StartPlayback(L"\\actions.arf"))
    {
        recorder.Stop();
        return 0;
    }
    for (int n = 0; n < 20000 && recorder.IsPlaying(); ++n)
    {
        EVENTMSG event{};
        CMacroRecorder::JournalPlaybackProc(HC_GETNEXT, 0, reinterpret_cast<LPARAM>(&event));
        CMacroRecorder::JournalPlaybackProc(HC_SKIP, 0, 0);
    }
    recorder.Stop();
    return 0;
}
