// The laser rangefinder's port: a serial port that also opens the built-in Bluetooth port (port
// number 99), tries several times to open a device that is slow to appear, and retries failed
// writes, reopening the port once on the way. CBtComPort is the class-wide built-in Bluetooth
// component behind port 99.
//
// This host has no built-in Bluetooth radio, device manager or virtual-port driver. CBtComPort
// therefore reports built-in Bluetooth only when the port-99 device is configured explicitly (the
// ORVA_COM99 environment variable or the "Device" value of the registry key
// HKEY_LOCAL_MACHINE\Platform\SerialPorts\COM99, as for any COM port); port 99 then opens
// that device like any COM port.
// Registering a virtual port for a remote device always fails (GetLastRegisterError says why).
#pragma once

#include "devices/SerialPort.h"

#include <cstdint>

class CBtComPort
{
public:
    static bool IsAvailable();
    // The COM port number that port 99 opens; -1 without built-in Bluetooth.
    static int GetPortNumber();
    static bool IsRegistered();
    static bool Register(const CString& deviceAddress);
    static bool Deregister();
    static bool EnsureRadioOn();
    // "... (<12 hex digits>):<channel>"; false when the address or the channel is malformed.
    static bool ParseDeviceAddress(const CString& device, std::uint64_t& address, int& channel);
    static CString GetLastRegisterError();
};

class CBluetoothComPort : public CSerialPort
{
public:
    CBluetoothComPort() = default;
    ~CBluetoothComPort() override;

    int GetInputCount() override;
    bool Open() override;
    bool WriteString(CString text) override;
    bool WriteBytes(const CByteArray& bytes) override;
    bool WriteByte(signed char byte) override;
    bool Write(const void* buffer, DWORD length) override;
    bool Reopen();

    void SetIgnoreInputCount(bool on) { m_IgnoreInputCount = on; }
    // The remote device that opening port 99 registers ("name (<12 hex digits>):<channel>").
    void SetDeviceAddress(const CString& address) { m_DeviceAddress = address; }
    const CString& GetDeviceAddress() const { return m_DeviceAddress; }
    void SetOpenAttempts(int attempts) { m_OpenAttempts = attempts; }
    bool WasReopened() const { return m_Reopened; }

protected:
    // Runs one write up to five times, reopening the port after the fourth failure.
    template <class WRITE> bool Retry(WRITE write);

    bool m_IgnoreInputCount = false;
    CString m_DeviceAddress;
    bool m_Reopened = false;
    int m_OpenAttempts = 5;
};
