// The library's entry point for the program: holds one object of every receiver class, knows the
// current receiver, runs the receiver thread that reads the receiver's port or plays back an
// emulation log, frames the byte stream into messages and hands each to the current receiver.
#pragma once

#include "core/Collections.h"
#include "core/CString.h"
#include "gps/CBinBuffer.h"
#include "gps/CGPSReceiver.h"

#include <atomic>
#include <mutex>
#include <thread>

enum GPS_ENGINE_ERROR
{
    GPS_ENGINE_NO_ERROR = 0,
    GPS_ENGINE_NO_RECEIVER = 1,
    GPS_ENGINE_INIT_FAILED = 2,
    GPS_ENGINE_THREAD_FAILED = 3
};

// The terminal buffer: raw receiver text for the GPS terminal, and the text it sends.
class CComBuffer
{
public:
    CComBuffer() = default;
    CComBuffer(const CComBuffer& other);
    CComBuffer& operator=(const CComBuffer& other);

    void OnRawData(CString* text);
    // A copy of the collected text (taken under the buffer's lock); `clear` empties it.
    CString GetText(bool clear = false);
    void ClearText();

    CString m_Text; // read through GetText while the receiver thread runs
    CString m_Command;
    std::atomic<bool> m_bPaused{true};
    std::atomic<bool> m_bFull{false};

private:
    std::mutex m_Mutex;
};

class CGPSEngine
{
public:
    enum
    {
        BUFFER_LIMIT = 16392
    };

    CGPSEngine();
    ~CGPSEngine();
    CGPSEngine(const CGPSEngine&) = delete;
    CGPSEngine& operator=(const CGPSEngine&) = delete;

    bool AddReceiver(CGPSReceiver* receiver);
    CGPSReceiver* FindReceiver(const CString& name);
    void InitReceivers();
    void SetReceiver(CGPSReceiver* receiver);
    CGPSReceiver* GetReceiver() const { return m_pReceiver; }
    void SetMinSatRequierment(int n);
    int GetMinSatRequierment() const { return m_nMinSatellites; }

    bool Start();
    // Returns once the receiver thread has ended.
    void Stop();
    void Pause() { Stop(); }
    bool Resume() { return Start(); }
    bool IsActive() const;
    GPS_ENGINE_ERROR GetLastError() const { return m_LastError; }
    CString GetLastErrorString() const;

    // Frames a batch of received bytes and parses every complete message; true when a
    // receiver's Parse reported new data.
    bool UpdateGPSBuffer(CBinBuffer& batch);
    // Lets the emulation playback go on after the pause line whose notice carried this number
    // (WM_GPS_NOTICE, GPS_NOTICE_PAUSE, GpsNoticePause). The notice of a pause the playback no
    // longer waits at (its run was stopped) releases nothing.
    void ContinuePlayback(unsigned pause);

    std::thread* m_pThread = nullptr;
    HANDLE m_hStopEvent = nullptr;
    CGPSReceiver* m_pReceiver = nullptr;
    CBinBuffer m_Buffer;
    CComBuffer m_ComBuffer;
    std::atomic<bool> m_bEmulate{false};
    std::atomic<bool> m_bGotData{true};
    std::atomic<bool> m_bAttachRawData{false};
    std::atomic<bool> m_bCaptureRaw{false};
    CString m_CaptureFile{L"Emulation.log"};
    CString m_EmulationFolder;
    std::atomic<int> m_nOverflows{0};
    int m_nMinSatellites = 4;
    CString m_EmulationFile;
    CTypedPtrList<CPtrList, CGPSReceiver*> m_Receivers;
    bool m_bReceiversInitialised = false;
    GPS_ENGINE_ERROR m_LastError = GPS_ENGINE_NO_ERROR;
    // Pause between two lines of an emulation log, in milliseconds.
    std::atomic<int> m_nEmulationLineMs{500};

private:
    void ThreadMain();
    void RunPort();
    void RunEmulation();
    void Notice(GPSNoticeKind kind, const CString& text, unsigned pause = 0);
    bool FrameAndParse();

    HANDLE m_hPauseEvent = nullptr;
    // The number of the last pause notice sent, and of the pause the playback waits at (0: none).
    unsigned m_nLastPause = 0;
    std::mutex m_PauseMutex;
    unsigned m_nAwaitedPause = 0;
    std::atomic<bool> m_bThreadEnded{false};
    // The thread gave up by itself (no emulation log): the engine no longer counts as active.
    std::atomic<bool> m_bSelfStopped{false};
    std::vector<BYTE> m_ReadBuffer;
    CString m_ParseText;
};
