// Topic messages between programs on the device.
//
// Every participating program owns one sink, a hidden top-level window that exchanges 368-byte
// records (CIPCMessageData) by WM_COPYDATA. The first sink created on the device is the server:
// it keeps the table of which sink listens to which topic and relays every message to the
// listeners of its topic. Later sinks are clients: they register their topics with the server
// and send their messages to it. Relaying is synchronous: BroadcastMessage returns once the
// server and every listener have handled the message.
//
// Server election: the sink that takes the exclusive lock of the file "OrvaIPC.server" in the
// user's private runtime folder (the parent of the published-windows folder, ui/Publish.h) is the
// server, and writes its process id and window id into the file; the kernel drops the lock when
// the server's program ends. Creation is serialised by a second lock ("OrvaIPC.election"), so
// programs that start together elect exactly one server, and clients find the server through the
// file, never by its title alone: a window of another program that only carries the server's
// title is not taken for the server. When the election files cannot be opened (no private runtime
// folder, or a file there that is not ours), the first sink of the program becomes a server for
// that program alone and says why; its later sinks are its clients.
//
// Registration records are checked against the sending program: a "CLIENT" record that crosses
// between programs is accepted only when its sender field names the window that the sending
// process named in wParam (known from the socket's peer credentials) and has published.
#pragma once

#include "core/CString.h"
#include "core/Messages.h"
#include "ui/Wnd.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// One message: a plain little-endian record copied byte for byte into WM_COPYDATA. Texts are
// UTF-16 code units with a terminating zero; the library reads and writes only the topic, the
// name and the sender, and carries every other field unchanged.
struct CIPCMessageData
{
    enum
    {
        TEXT_UNITS = 16, // code units of the topic and name fields, terminating zero included
        MAX_TEXT = 15    // characters a topic or name can hold
    };

    CIPCMessageData();
    CIPCMessageData(const CIPCMessageData& other);
    CIPCMessageData& operator=(const CIPCMessageData& other);

    // The texts, read up to their first zero and never beyond the field's 16 units.
    CString GetTopic() const;
    CString GetName() const;
    // Stores a text cut to 15 characters with its terminating zero (the rest of the field zero).
    void SetTopic(LPCTSTR topic);
    void SetName(LPCTSTR name);

    char16_t m_szTopic[TEXT_UNITS]; // 0: the topic, or "CLIENT" for a registration
    char16_t m_szName[TEXT_UNITS];  // 32: the registered topic, or a free text
    std::uint32_t m_hSender;        // 64: window id of the sending sink
    std::uint32_t m_nReserved1;     // 68
    double m_dReal1;                // 72
    double m_dReal2;                // 80
    double m_dReal3;                // 88
    std::uint8_t m_Reserved2[12];   // 96
    std::uint32_t m_nCount;         // 108: number of values meant
    double m_dValues[32];           // 112
};

// Reads a 16-unit text field up to its first zero, at most 16 units.
CString IPCFieldToString(const char16_t* field);
// Writes text into a 16-unit field, cut to 15 characters, zero-filled.
void IPCStringToField(LPCTSTR text, char16_t* field);

// One entry of the server's client table.
class CIPCTopic
{
public:
    CIPCTopic();
    CIPCTopic(LPCTSTR name, HWND window);
    CIPCTopic(const CIPCTopic& other);
    CIPCTopic& operator=(const CIPCTopic& other);
    void Set(LPCTSTR name, HWND window);

    CString GetName() const { return IPCFieldToString(m_szName); }

    char16_t m_szName[CIPCMessageData::TEXT_UNITS];
    HWND m_hWnd;
};

// Receives the messages of one topic; the result is ignored.
using IPCCallback = int (*)(const CIPCMessageData* pMessage);

class CIPCSink : public CWnd
{
public:
    static const wchar_t* const kServerTitle; // "OrvaIPC_198263550523"
    static const wchar_t* const kClientTitle; // "OrvaIPC_Client"

    CIPCSink();
    ~CIPCSink() override;

    // Creates the sink's window as the server or as a client (once); null when it failed.
    HWND Create();
    BOOL IsRunning() const;
    // Asks the server to deliver the topic's messages here and stores the callback; false for an
    // empty topic or when no server can be found.
    BOOL RegisterClient(LPCTSTR topic, IPCCallback callback);
    // Sends the message on the topic to every sink registered for it; false when no server can be
    // found. The message's topic and sender are set here.
    BOOL BroadcastMessage(LPCTSTR topic, CIPCMessageData* pMessage);

    BOOL IsServer() const { return m_bServer; }
    // Why other programs cannot reach this sink (the election files could not be used); empty
    // while the sink takes part in the device's election. Such a sink serves its own program.
    const CString& GetLocalOnlyReason() const { return m_strLocalOnly; }
    // The window this process's sinks send to (the server's window, or its proxy).
    static HWND GetSinkWindow() { return m_hwndSink; }

    // The handler of WM_COPYDATA (public so that tests and the fuzzer can feed records).
    BOOL OnCopyData(CWnd* pWnd, COPYDATASTRUCT* pCopyDataStruct);

    std::vector<CIPCTopic> m_Clients;
    std::unordered_map<std::wstring, IPCCallback> m_Callbacks;
    BOOL m_bServer = FALSE;

protected:
    void Dispatch(COPYDATASTRUCT* pCopyDataStruct);
    void InvokeCallbacks(COPYDATASTRUCT* pCopyDataStruct);
    LRESULT SendCopyDataMessage(HWND hWnd, COPYDATASTRUCT* pCopyDataStruct);
    HWND CreateThisWindow(LPCTSTR title);
    // The window a registration record speaks for, or null when the record is refused.
    HWND RegistrationWindow(const COPYDATASTRUCT* pCopyDataStruct, const CIPCMessageData& message);
    bool SendToSink(CIPCMessageData& message);
    // The server of this program alone (or a client of one made earlier), for when the election
    // files cannot be used; says why on the standard error stream.
    HWND CreateLocalServer(const CString& why);

    static HWND m_hwndSink;
    int m_nServerLock = -1; // the server's lock on the election file, held for its life
    CString m_strLocalOnly; // why the sink serves this program alone, or empty

    DECLARE_MESSAGE_MAP()
};

// The server window named by the election file when its lock is held (null otherwise).
HWND IPCFindServerWindow();
