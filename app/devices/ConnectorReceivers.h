// Receivers driven through a connector program that runs beside the program and owns the
// receiver: the program starts the connector, finds its top-level window by its fixed title and
// sends it WM_COPYDATA records (8-byte commands to "Kin Connect", 40-byte messages to "Wendmark
// Connect" and "Gridvale Connect"): start, suspend, stop, and the logging events that
// post-processing needs, each point mark also appended to the project. The connector sends
// positions and satellite tables back to the main window; AcceptConnectorRecord tells the main
// frame whether a record's sender is the current connector.
//
// Only the known folders and a location the user set ("WCloc") are looked at for the connector
// program; the file system is never searched and no discovered path is started.
#pragma once

#include "devices/RawLogProject.h"
#include "foundation/CBroadcastListener.h"
#include "gps/CGPSReceiver.h"

#include <cstdint>
#include <vector>

// What the connector receivers need of the application (installed by the program).
class CConnectorServices
{
public:
    virtual ~CConnectorServices() = default;
    virtual HWND GetMainWindow() = 0;
    virtual CGPSReceiver* GetCurrentReceiver() = 0;
    // The GPS serial port number of the settings.
    virtual int GetGpsPort() = 0;
    // Post-processing logging through an external receiver is on.
    virtual bool IsExternalRawLogging() = 0;
    // The program's folder (handheld path ending in "\").
    virtual CString GetProgramFolder() = 0;
    // "WCloc" of section "Persist" (empty when unset or while the profile is not set up).
    virtual CString GetConnectorLocation() = 0;
    // Where the raw-data marks of the logging events go (the program's open project).
    virtual CRawLogProject& GetRawLogProject() = 0;
    // Starts the program file; false when it cannot be started.
    virtual bool StartProgram(const CString& path);
    // The wait after a start for the connector's window (3000 ms).
    virtual DWORD StartWaitMs() { return 3000; }
};
void SetConnectorServices(CConnectorServices* services);

// The application's connector window (one for the whole program).
HWND GetConnectorWindow();
void SetConnectorWindow(HWND window);

// Records sent to the connectors, byte for byte.
std::vector<BYTE> ConnectorCommandRecord(int code, HWND mainWindow);
std::vector<BYTE> ConnectorMessageRecord(int code, int pointTime, int port, int baud, double rawInterval,
                                         HWND mainWindow);

// The helpers of the connector receivers.
bool ConnectorExeExists(const CString& path, bool relativeToProgram);
HWND FindConnectorWindow(const CString& title);
HWND LaunchConnector(const CString& path, const CString& title, bool absolute);
bool EnsureConnectorWindow(const CString& path, const CString& title, bool absolute);
bool HasConnectorWindow();

class CConnectorReceiver : public CGPSReceiver
{
public:
    // The title of the connector's window and the connector program's path.
    virtual CString GetWindowTitle() const = 0;
    virtual CString GetConnectorPath() = 0;
    virtual bool IsConnectorPathAbsolute() { return false; }
    bool OpenPort() override { return true; }
    bool IsExternalDriver() override { return true; }
};

class CKinConnectReceiver : public CConnectorReceiver
{
public:
    ~CKinConnectReceiver() override;
    CString GetName() override { return L"RTK"; }
    bool IsAvailable() const override;
    bool IsExternalDriver() override { return false; }
    bool UseExternalSettings() override { return true; }
    bool IsRtkReceiver() override { return true; }
    bool Initialize() override;
    void Suspend() override;
    CString GetWindowTitle() const override { return m_strWindowTitle; }
    CString GetConnectorPath() override { return m_strExeName; }
    // Sends a command (100-107) to "Kin Connect", starting it when needed.
    bool SendCommand(int code);
    static bool s_bStarted;

    CString m_strWindowTitle{L"Kin Connect"};
    CString m_strExeName{L"KinConnect.exe"};
};

class CWendConnectReceiver : public CConnectorReceiver, public CBroadcastListener
{
public:
    CWendConnectReceiver();
    ~CWendConnectReceiver() override;
    CString GetName() override { return L"Halvern VKSP"; }
    bool HasRawData() override { return true; }
    bool Initialize() override;
    void Suspend() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    CString GetWindowTitle() const override { return m_strWindowTitle; }
    CString GetConnectorPath() override;
    bool IsConnectorPathAbsolute() override { return m_nExeLocation != 1; }
    // Finds the connector program in the known places; true when found.
    virtual bool LocateConnectorExe();
    bool SendMessageRecord(int code, int pointTime = 0);
    static bool s_bStarted;

    CString m_strExeName{L"WendConnect.exe"};
    CString m_strWindowTitle{L"Wendmark Connect"};
    std::int32_t m_bLogSession = 0;
    std::int32_t m_nExeLocation = 0;

protected:
    // The stop message of one destructor level.
    void SendStop();
};

class CFennexReceiver : public CWendConnectReceiver
{
public:
    ~CFennexReceiver() override { SendStop(); }
    CString GetName() override { return L"Fennex. Int."; }
    int GetDefaultBaudrate() override { return 4800; }
    bool HasDefaultComPort() override { return true; }
    int GetDefaultComPort() override { return 3; }
};

class CVestraReceiver : public CWendConnectReceiver
{
public:
    ~CVestraReceiver() override { SendStop(); }
    CString GetName() override { return L"Vestra Internal"; }
    int GetDefaultBaudrate() override { return 9600; }
    bool HasDefaultComPort() override { return true; }
    int GetDefaultComPort() override { return 2; }
};

class CPellanReceiver : public CVestraReceiver
{
public:
    ~CPellanReceiver() override { SendStop(); }
    CString GetName() override { return L"Pellan Internal"; }
    int GetDefaultComPort() override { return 4; }
};

class CGridvaleReceiver : public CConnectorReceiver, public CBroadcastListener
{
public:
    ~CGridvaleReceiver() override;
    CString GetName() override { return L"Gridvale MK1"; }
    bool IsAvailable() const override;
    bool Initialize() override;
    void Suspend() override;
    void OnUpdate(UINT hint, LPARAM data) override;
    CString GetWindowTitle() const override { return m_strWindowTitle; }
    CString GetConnectorPath() override { return m_strExeName; }
    bool SendMessageRecord(int code, int pointTime = 0);
    static bool s_bStarted;

    CString m_strExeName{L"GvConnect.exe"};
    CString m_strWindowTitle{L"Gridvale Connect"};
};

// Creates the six connector receivers and adds them to the engine through the callback, in the
// order Gridvale, RTK, Halvern VKSP, Fennex, Vestra, Pellan; a receiver the engine refuses is
// deleted.
void RegisterConnectorReceivers(const std::function<bool(CGPSReceiver*)>& addReceiver);

// The main frame's check of a WM_COPYDATA record: true only while a connector receiver is the
// current receiver and the sender is the top-level window with that connector's title (not
// owned, not "Desktop"); the sender then becomes the connector window.
bool AcceptConnectorRecord(HWND sender);
