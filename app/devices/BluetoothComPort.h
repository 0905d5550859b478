// The laser rangefinder's port: a serial port that also opens the built-in Bluetooth port (port
// number 99), tries several times to open a device that is slow to appear, and retries failed
// writes, reopening the port once on the way. CBtComPort is the class-wide built-in Bluetooth
// component behind port 99.
//
// Built-in Bluetooth is the host's Bluetooth stack (BlueZ, core/HostBluetooth.h): it is there
// when BlueZ has an adapter; the radio is the adapter's power; registering the virtual port for a
// remote device connects to its RFCOMM channel and names the terminal that carries the connection
// as the device of COM4, the port the laser then opens. Without an adapter, or when the
// registration fails, the device named for COM99 (the ORVA_COM99 environment variable or the
// "Device" value of HKEY_LOCAL_MACHINE\Platform\SerialPorts\COM99) is the port, when there is one.
// Every failure keeps its reason for GetLastRegisterError, which the laser's messages show.
#pragma once

#include "devices/SerialPort.h"

#include <cstdint>

class CBtComPort
{
public:
    static bool IsAvailable();
    // The COM port number of the virtual port (4); -1 without built-in Bluetooth.
    static int GetPortNumber();
    static bool IsRegistered();
    static bool Register(const CString& deviceText);
    static bool Deregister();
    static bool EnsureRadioOn();
    // "... (<12 hex digits>):<channel>"; false when the address or the channel is malformed.
    static bool ParseDeviceText(const CString& device, std::uint64_t& address, int& channel);
    // Why the last query, radio switch or registration failed (empty after a success).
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
    // One attempt to open the port of a device that went away, as a reader thread makes it: no
    // wait cursor and no repeated attempts; the built-in Bluetooth port connects its device anew.
    bool OpenAgain();

    void SetIgnoreInputCount(bool on) { m_IgnoreInputCount = on; }
    // The remote device that opening port 99 registers ("name (<12 hex digits>):<channel>").
    void SetDeviceText(const CString& device) { m_DeviceText = device; }
    const CString& GetDeviceText() const { return m_DeviceText; }
    // Why the last Open of port 99 failed on the Bluetooth road (empty when it did not).
    const CString& GetBluetoothFailure() const { return m_BluetoothFailure; }
    void SetOpenAttempts(int attempts) { m_OpenAttempts = attempts; }
    bool WasReopened() const { return m_Reopened; }

protected:
    // The device number to open: the port's own, or for the built-in Bluetooth port the virtual
    // port its registration names (registering it first) or the device named for it; false with
    // the reason kept when there is none.
    bool DeviceToOpen(int& number);
    // Runs one write up to five times, reopening the port after the fourth failure.
    template <class WRITE> bool Retry(WRITE write);

    bool m_IgnoreInputCount = false;
    CString m_DeviceText;
    CString m_BluetoothFailure;
    bool m_Reopened = false;
    int m_OpenAttempts = 5;
};
