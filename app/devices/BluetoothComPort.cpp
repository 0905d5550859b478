#include "devices/BluetoothComPort.h"

#include "core/Time.h"
#include "ui/WinApp.h"

#include <cwctype>

namespace
{
constexpr int kBuiltInPort = 99;
bool g_registered = false;
} // namespace

bool CBtComPort::IsAvailable()
{
    // The built-in port is there only when its host device was named: the default device of a
    // port number (/dev/ttyS<n-1>) does not stand for a Bluetooth radio.
    const std::string path = CommPortDevicePath(kBuiltInPort);
    return !path.empty() && path != "/dev/ttyS98" && path != "/dev/rfcomm99";
}

int CBtComPort::GetPortNumber()
{
    return IsAvailable() ? kBuiltInPort : -1;
}

bool CBtComPort::IsRegistered()
{
    return g_registered;
}

bool CBtComPort::EnsureRadioOn()
{
    // No radio to switch on here: the configured device is either reachable or not.
    return IsAvailable();
}

bool CBtComPort::ParseDeviceAddress(const CString& device, std::uint64_t& address, int& channel)
{
    const std::wstring& text = device.Str();
    size_t open = text.find(L'(');
    if (open == std::wstring::npos)
        open = 0;
    const size_t close = text.find(L')');
    std::wstring part = text.substr(open, close == std::wstring::npos ? std::wstring::npos : close);
    for (auto& c : part)
        c = static_cast<wchar_t>(std::towupper(c));
    if (part.empty())
        return false;
    std::uint64_t value = 0;
    for (size_t i = 1; i <= 12; ++i)
    {
        if (i >= part.size())
            return false;
        const wchar_t c = part[i];
        int digit;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else
            return false;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    if (part.size() > 13 && part[13] != L')')
        return false;
    const size_t colon = text.find(L"):");
    if (colon == std::wstring::npos)
        return false;
    int number = 0;
    for (size_t i = colon + 2; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        number = number * 10 + (text[i] - L'0');
    address = value;
    channel = number;
    return true;
}

bool CBtComPort::Register(const CString& deviceAddress)
{
    if (g_registered)
        return false;
    EnsureRadioOn();
    std::uint64_t address = 0;
    int channel = 0;
    ParseDeviceAddress(deviceAddress, address, channel);
    // There is no device manager to register a Bluetooth virtual port with.
    return false;
}

CString CBtComPort::GetLastRegisterError()
{
    return CString(L"Bluetooth virtual serial ports cannot be registered on this system; name the "
                   L"paired device's serial device as the host device of COM99 instead.");
}

bool CBtComPort::Deregister()
{
    g_registered = false;
    return true;
}

CBluetoothComPort::~CBluetoothComPort()
{
    CBtComPort::Deregister();
}

int CBluetoothComPort::GetInputCount()
{
    return m_IgnoreInputCount ? 0 : CSerialPort::GetInputCount();
}

bool CBluetoothComPort::Open()
{
    if (IsOpen())
        return true;
    int number = m_Port;
    if (number == kBuiltInPort)
    {
        number = CBtComPort::GetPortNumber();
        if (number == -1)
            return false;
        if (!CBtComPort::IsRegistered())
            CBtComPort::Register(m_DeviceAddress);
    }
    {
        // A Bluetooth device may take seconds to answer: the hourglass shows meanwhile.
        CWaitCursor wait;
        for (int attempt = 0; attempt < m_OpenAttempts; ++attempt)
        {
            wait.Restore();
            if (OpenDevice(number))
                break;
        }
    }
    if (IsOpen())
        return true;
    if (CBtComPort::IsRegistered())
        CBtComPort::Deregister();
    return false;
}

bool CBluetoothComPort::Reopen()
{
    if (!m_AutoReopen)
        return false;
    CWaitCursor wait;
    Close();
    Sleep(500);
    if (!Open())
        return false;
    m_Reopened = true;
    return true;
}

template <class WRITE> bool CBluetoothComPort::Retry(WRITE write)
{
    if (!IsOpen())
        return false;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        if (write())
            return true;
        Sleep(100);
        if (attempt == 4 && !Reopen())
            return false;
    }
    return false;
}

bool CBluetoothComPort::WriteString(CString text)
{
    return Retry([&] { return CSerialPort::WriteString(text); });
}

bool CBluetoothComPort::WriteBytes(const CByteArray& bytes)
{
    return Retry([&] { return CSerialPort::WriteBytes(bytes); });
}

bool CBluetoothComPort::WriteByte(signed char byte)
{
    return Retry([&] { return CSerialPort::WriteByte(byte); });
}

bool CBluetoothComPort::Write(const void* buffer, DWORD length)
{
    return Retry([&] { return CSerialPort::Write(buffer, length); });
}
