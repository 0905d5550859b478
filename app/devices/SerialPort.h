// The program's serial (COM) port: opened by number ("COM%d:"), configured from baud rate,
// parity, stop bits, data bits and handshake flags, with text, byte and buffer writes and a family
// of reads that differ in what they wait for and how long. No operation shows a message.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "core/Serial.h"

#include <cstdint>

// Millisecond tick count corrected for tick counters that wrap at 2^31; one process-wide
// previous reading.
DWORD GetSerialTickCount();
// The same correction applied to a given raw reading (the port clock with an injected counter).
DWORD SerialTickFromRaw(DWORD now);

class CSerialPort
{
public:
    CSerialPort();
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    virtual int GetInputCount();
    virtual bool PurgeInput();
    virtual bool IsOpen();
    virtual bool Open();
    virtual bool Close();
    virtual bool WriteString(CString text);
    virtual bool WriteBytes(const CByteArray& bytes);
    virtual bool WriteByte(signed char byte);
    virtual bool Write(const void* buffer, DWORD length);
    virtual bool SetBreak();
    virtual bool ClearBreak();
    virtual bool ReadAvailable(CString& text, const bool* abort);
    // The most bytes one ReadAvailable delivers.
    static constexpr size_t kMaxReadAvailable = 4097;
    // ReadAvailable's bytes as received, into a buffer of kMaxReadAvailable bytes; false (count 0)
    // when nothing came.
    bool ReadAvailableBytes(char* buffer, size_t& count, const bool* abort);
    virtual bool ReadBytes(CByteArray& bytes, const bool* abort);
    virtual bool WaitForByte(signed char wanted, DWORD timeout);
    virtual bool ReadByte(BYTE& byte);
    virtual bool Read(void* buffer, DWORD length, DWORD& count, const bool* abort);
    virtual int ReadFirstByte(signed char stopByte, DWORD timeout);
    virtual bool ReadUntilMarker(CString& text, const bool* abort, CString terminators, CString marker1,
                                 CString marker2);
    virtual bool ReadUntilAny(CString& text, const bool* abort, CString terminators);

    void SetPort(int port) { m_Port = port; }
    int GetPort() const { return m_Port; }
    void SetBaudRate(int rate);
    void SetParity(int parity);
    void SetStopBits(BYTE stopBits);
    void SetReadTimeout(DWORD milliseconds) { m_ReadTimeout = milliseconds < 10 ? 10 : milliseconds; }
    DWORD GetReadTimeout() const { return m_ReadTimeout; }
    void SetHandshake(BYTE flags) { m_Handshake = flags; }
    int GetDataBits() const;
    int GetBaudRate() const { return m_BaudRate; }
    BYTE GetHandshake() const { return m_Handshake; }
    int GetParity() const { return static_cast<int>(m_Parity); }
    BYTE GetStopBits() const { return m_StopBits; }
    HANDLE GetHandle() const { return m_Handle; }
    const CString& GetPortName() const { return m_PortName; }
    bool ApplySettings();
    DWORD GetLastReadTime() const { return m_LastReadTime; }
    DWORD GetLastDataTime() const { return m_LastDataTime; }
    DWORD GetLastWriteTime() const { return m_LastWriteTime; }
    void SetAutoReopen(bool on) { m_AutoReopen = on; }
    // The last read found the device gone (a hang-up, a removed device); cleared by an open.
    bool DeviceLost() const { return m_DeviceLost; }

protected:
    // Creates the device "COM<number>:" and sets it up as Open does; false when it cannot be made.
    bool OpenDevice(int number);
    // Programs a first-byte wait (paced = false) or a paced read of the given milliseconds.
    void SetReadWait(DWORD milliseconds, bool paced);
    // One read of up to length bytes under the time-outs in force; the number read.
    DWORD ReadRaw(void* buffer, DWORD length);
    bool WriteRaw(const void* buffer, DWORD length);
    void EndRead(bool delivered);

    DCB m_Dcb{};
    int m_BaudRate = 4800;
    BYTE m_Handshake = 0;
    int m_Port = 1;
    DWORD m_Parity = 0;
    BYTE m_StopBits = 2;
    BYTE m_DataBits = 0;
    HANDLE m_Handle = INVALID_HANDLE_VALUE;
    DWORD m_ReadTimeout = 1000;
    CString m_PortName;
    DWORD m_LastReadTime = 0;
    DWORD m_LastDataTime = 0;
    DWORD m_LastWriteTime = 0;
    bool m_AutoReopen = true;
    bool m_DeviceLost = false;
};
