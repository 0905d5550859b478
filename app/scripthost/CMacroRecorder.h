// The input macro recorder: records the user's taps, pen moves and keys into a text file, one
// event per line ("window,message,paramL,paramH,time"), and plays such a file back into the
// program's input with the recorded timing, through the window layer's journal hooks. One
// recorder is a member of the application object; scripts drive it with three script functions.
#pragma once

#include "core/CString.h"
#include "geometry/CTextFile.h"
#include "ui/JournalHook.h"

class IScriptHostApp;

class CMacroRecorder
{
public:
    enum
    {
        STATE_IDLE = 0,
        STATE_RECORDING = 1,
        STATE_PLAYING = 2,
        TIMER_ID = 77,
        TIMER_INTERVAL = 700,
        STOP_KEY = 3
    };

    explicit CMacroRecorder(IScriptHostApp* pApp);
    virtual ~CMacroRecorder();
    CMacroRecorder(const CMacroRecorder&) = delete;
    CMacroRecorder& operator=(const CMacroRecorder&) = delete;

    static CMacroRecorder* GetInstance();

    // Without a name the last name given is used ("actions.arf" at first).
    bool StartRecording(const CString* pName = nullptr);
    bool StartPlayback(const CString& name);
    // Ends a recording or a playback. A recording is written beside the macro file and takes its
    // place only now, whole: false (said to the user, the older file kept) when it could not be.
    bool Stop();
    bool IsPlaying() const { return m_State == STATE_PLAYING; }
    int GetState() const { return m_State; }
    const CString& GetFileName() const { return m_strFileName; }
    // The tick count at which the recording or playback started.
    DWORD GetStartTime() const { return m_nStartTime; }

    // Whether playback may post the event: a key, character or stylus event with its values in
    // their ranges.
    static bool IsPlayableEvent(const EVENTMSG& event);

    static LRESULT JournalRecordProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT JournalPlaybackProc(int code, WPARAM wParam, LPARAM lParam);

private:
    bool ReadNextEvent();
    void EndPlayback();
    void Beep();
    // Tells the user, once, how many lines of the playback were not played.
    void SaySkippedLines();

    IScriptHostApp* m_pApp;
    CString m_strFileName;
    // The file a recording is written to, beside the macro file; a write to it failed.
    CString m_strRecordingPath;
    bool m_bRecordingFailed = false;
    DWORD m_nStartTime = 0;
    CTextFile m_File;
    EVENTMSG m_Event{};
    HHOOK m_hHook = nullptr;
    int m_State = STATE_IDLE;
    // Lines of the current playback skipped because they are not input events.
    int m_nSkippedLines = 0;
};
