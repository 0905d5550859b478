// Input from the two user serial ports: a connection per port runs while at least one attribute
// binding is subscribed to it; its reader thread cuts the bytes into CR-ended lines and posts
// each line to the main window (WM_USER_SERIAL_LINE), which hands it to the port's subscribers
// on the user-interface thread. Each subscriber takes one field of the lines that start with its
// start text. A device that goes away while its connection runs is said once (a notice to the
// main window); the reader closes the port, opens it again every few seconds and says so when
// the device's data flows again.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "devices/SerialPort.h"
#include "project/CAttributeDef.h"

#include <functional>
#include <mutex>
#include <vector>

// Posted to the main window: wParam a heap CString* holding one line with its CR (the receiver
// deletes it), lParam 0 for user port 1, 1 for user port 2.
#define WM_USER_SERIAL_LINE 0x806A

// What a user port needs of the rest of the program.
struct CSerialInputEnvironment
{
    // The GPS receiver's COM number and its "NoGps" setting (the prompts to swap cables).
    std::function<int()> gpsPort;
    std::function<bool()> noGps;
    // The message box with "Don't show this message again this session": negative when the box
    // was left ticked.
    std::function<int(const CString& text)> showMessageDontAsk;
    // The window that receives the lines (default: the main window).
    std::function<HWND()> notifyWindow;
    // The folder of the port-1 trace file.
    std::function<CString()> traceFolder;
};
CSerialInputEnvironment& SerialInputEnvironment();

class CSerialInputPort
{
public:
    // index 0: user port 1 (profile section "UserPort"), 1: user port 2 ("UserPort2").
    explicit CSerialInputPort(int index);
    ~CSerialInputPort();
    CSerialInputPort(const CSerialInputPort&) = delete;
    CSerialInputPort& operator=(const CSerialInputPort&) = delete;

    void LoadSettings();
    void SaveSettings();
    // Starts the connection; true when it runs (already or now).
    bool StartConnection();
    // Signals the reader, waits for it to end and closes the port.
    void StopConnection();
    bool IsRunning() const { return m_hStopEvent != nullptr; }
    // Hands a received line to the subscribers, in subscription order.
    void DispatchLine(const CString& line);

    // Subscriber list of the port (bindings, not owned).
    bool AddSubscriber(CSerialInputBinding* binding);
    void RemoveSubscriber(CSerialInputBinding* binding);
    const std::vector<CSerialInputBinding*>& Subscribers() const { return m_Subscribers; }
    const CString& GetLastLine() const { return m_strLastLine; }
    int GetIndex() const { return m_nIndex; }

    // Cuts the field of a line for one filter: false when the line does not start with the start
    // text or has no such field. Field 0 is the whole line.
    static bool ExtractValue(const CString& line, const CString& start, const CString& delimiters, int field,
                             CString& value);
    // Appends a chunk to the line buffer and takes every CR-ended line out of it (an LF after a
    // CR is dropped, also when it starts the next chunk).
    static void CutLines(CString& buffer, const CString& chunk, std::vector<CString>& lines);

    int m_nBaud = 4800;
    int m_nPort = 1;
    int m_nParity = 0;
    int m_nStop = 0;
    bool m_bOn = false;

private:
    static DWORD ReaderThread(LPVOID param);
    // User port 1 leaves a trace of its connection in "loooggg.txt" in the trace folder: the
    // steps of opening it, and every chunk its reader reads. The file starts afresh with each
    // connection.
    void StartTrace();
    void Trace(const CString& text);
    void Run(HANDLE stopEvent);

    int m_nIndex;
    CSerialPort m_Port;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hThread = nullptr;
    std::vector<CSerialInputBinding*> m_Subscribers;
    CString m_strLastLine;
    bool m_bStartPrompt = true;
    bool m_bStopPrompt = true;
    // The trace file of this connection (port 1 only; empty for port 2), written by the
    // user-interface thread and the reader under the lock.
    CString m_strTracePath;
    std::mutex m_TraceLock;
};

// The application's two user ports.
CSerialInputPort& UserSerialPort(int index);
// Makes attribute bindings subscribe to the application's two ports.
void InstallSerialInputHub();
// The main window's handling of WM_USER_SERIAL_LINE: delivers the line to the port named by
// lParam and deletes the string.
LRESULT HandleSerialLineMessage(WPARAM wParam, LPARAM lParam);
