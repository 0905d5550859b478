// The receiver's serial port: line settings, time-outs, reads and writes. The Bluetooth-or-serial
// port adds repeated open attempts, writes that retry and one re-open of a port whose writes keep
// failing. Port number 99 names the Bluetooth port.
#pragma once

#include "core/CString.h"
#include "core/Serial.h"
#include "core/WinTypes.h"

#include <atomic>
#include <vector>

class CGpsSerialPort
{
public:
    CGpsSerialPort();
    virtual ~CGpsSerialPort();
    CGpsSerialPort(const CGpsSerialPort&) = delete;
    CGpsSerialPort& operator=(const CGpsSerialPort&) = delete;

    virtual int GetInputCount();
    virtual bool PurgeInput();
    virtual bool IsOpen();
    virtual bool Open();
    virtual bool Close();
    virtual bool WriteString(const CString& text);
    virtual bool WriteBytes(const std::vector<BYTE>& bytes);
    virtual bool WriteByte(BYTE b);
    virtual bool Write(const void* buffer, int count);
    virtual bool SetBreak();
    virtual bool ClearBreak();
    virtual bool ReadAvailable(CString& text, const bool& abort);
    virtual bool ReadBytes(std::vector<BYTE>& bytes, const bool& abort);
    virtual bool WaitForByte(BYTE b, int milliseconds);
    virtual bool ReadByte(BYTE& b);
    virtual bool ReadBuffer(BYTE* buffer, int maximum, int& got, const bool& abort);
    virtual int ReadUntilByte(BYTE b, int milliseconds);
    virtual bool ReadUntilText(CString& text, const bool& abort, const CString& endText, const CString& first,
                               const CString& second);
    virtual bool ReadLine(CString& text, const bool& abort, const CString& terminators);

    void SetPort(int port) { m_nPort = port; }
    void SetBaudRate(int baud);
    void SetFlowControl(BYTE flow);
    void SetParity(int parity);
    void SetStopBits(BYTE stopBits);
    int GetPort() const { return m_nPort; }
    int GetBaudRate() const { return m_nBaudRate; }
    HANDLE GetHandle() const { return m_hPort.load(); }
    // The last read or write found the device gone (a hang-up, a removed device node); cleared
    // by an open.
    bool DeviceLost() const { return m_bDeviceLost.load(); }

    // Millisecond tick count corrected for counters that wrap at 2^31 - 1 as well as at 2^32.
    static DWORD TickCount();

protected:
    // One write of the platform; the base writes go through it.
    virtual bool RawWrite(const BYTE* bytes, int count);
    bool ApplySettings();
    bool ReadRaw(BYTE* buffer, int count, DWORD& got);
    bool SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant);

    DCB m_Dcb{};
    int m_nBaudRate = 4800;
    BYTE m_nFlowControl = 0;
    int m_nPort = 1;
    int m_nParity = 0;
    BYTE m_nStopBits = 0;
    BYTE m_nDataBits = 0;
    std::atomic<HANDLE> m_hPort{INVALID_HANDLE_VALUE};
    int m_nReadTimeout = 1000;
    CString m_PortName;
    std::atomic<DWORD> m_dwLastActivity{0};
    std::atomic<DWORD> m_dwLastRead{0};
    std::atomic<DWORD> m_dwLastWrite{0};
    bool m_bReopenAllowed = true;
    std::atomic<bool> m_bDeviceLost{false};
};

class CBluetoothOrSerialPort : public CGpsSerialPort
{
public:
    enum
    {
        BLUETOOTH_PORT = 99
    };

    CBluetoothOrSerialPort() = default;

    bool Open() override;
    bool Reopen();
    bool WriteString(const CString& text) override;
    bool WriteBytes(const std::vector<BYTE>& bytes) override;
    bool WriteByte(BYTE b) override;
    bool Write(const void* buffer, int count) override;

    CString m_BluetoothDevice;
    bool m_bReopened = false;
    int m_nOpenAttempts = 5;

private:
    template <class F> bool Retry(F write);
};
