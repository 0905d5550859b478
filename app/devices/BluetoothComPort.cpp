/*
 * Opens serial ports, with port 99 standing for a Bluetooth device reached through the computer's
 * own adapter. For that port DeviceToOpen has CBtComPort connect the device and register the link
 * as a virtual port, whose number is then opened like an ordinary one. If that fails, a device
 * explicitly named for port 99 takes its place. One link, g_link, serves the whole process and has
 * to be deregistered before another device can be connected. Writes go through Retry, which may
 * close and reopen the port between attempts.
 */
#include "devices/BluetoothComPort.h"

#include "core/DevicePath.h"
#include "core/HostBluetooth.h"
#include "core/Serial.h"
#include "core/Time.h"
#include "ui/WinApp.h"

#include <cwctype>
#include <memory>

namespace
{
// The number a user's setting holds; DeviceToOpen turns it into kVirtualPort, or keeps it when the
// named fallback is used.
constexpr int kBuiltInPort = 99;
// The port number of the registered virtual port, as built-in Bluetooth names it.
constexpr int kVirtualPort = 4;
// The one registration of the process: the connection the virtual port carries.
std::unique_ptr<HostBluetooth::CSerialLink> g_link;
// The latest reason a Bluetooth step failed, for the user; a successful Register empties it.
CString g_lastError;

void Remember(const std::string& reason)
{
    g_lastError = CString(DevicePath::Utf8ToWide(reason).c_str());
}

// A device named for COM99 itself: the port when built-in Bluetooth cannot serve. The defaults of
// a port number (/dev/ttyS98, /dev/rfcomm99) do not stand for one.
bool HasNamedFallback()
{
    const std::string path = CommPortDevicePath(kBuiltInPort);
    return !path.empty() && path != "/dev/ttyS98" && path != "/dev/rfcomm99";
}
} // namespace

bool CBtComPort::IsAvailable()
{
    std::string reason;
    if (HostBluetooth::HasAdapter(reason))
        return true;
    Remember(reason);
    return false;
}

int CBtComPort::GetPortNumber()
{
    // Here -1 means that no adapter was found; the reason is in g_lastError by then.
    return IsAvailable() ? kVirtualPort : -1;
}

bool CBtComPort::IsRegistered()
{
    return g_link != nullptr;
}

bool CBtComPort::EnsureRadioOn()
{
    std::string reason;
    if (HostBluetooth::EnsurePowered(reason))
        return true;
    Remember(reason);
    return false;
}

// For "Laser (001122AABBCC):1" the address becomes 0x001122AABBCC and the channel 1. Both results
// are assigned at the very end, so a text that fails leaves them untouched.
bool CBtComPort::ParseDeviceText(const CString& device, std::uint64_t& address, int& channel)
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
    // Position 0 is the opening bracket; the twelve hexadecimal digits behind it add 4 bits each,
    // 48 in all. Separators between the digits are not accepted.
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
    // The limit stops the number at six digits at most, long before an int could overflow. Without
    // a digit behind the colon the channel is 0.
    for (size_t i = colon + 2; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && number < 100000; ++i)
        number = number * 10 + (text[i] - L'0');
    address = value;
    channel = number;
    return true;
}

bool CBtComPort::Register(const CString& deviceText)
{
    // A second link would replace the one the virtual port is using, so the caller has to
    // deregister first.
    if (g_link)
    {
        Remember("a Bluetooth port is registered already");
        return false;
    }
    if (!EnsureRadioOn())
        return false;
    const int port = GetPortNumber();
    if (port < 0)
        return false;
    std::uint64_t address = 0;
    int channel = 0;
    if (!ParseDeviceText(deviceText, address, channel))
    {
        Remember("the laser's Bluetooth device \"" + DevicePath::WideToUtf8(deviceText.Str()) +
                 "\" does not name an address and a channel as \"name (001122AABBCC):1\"");
        return false;
    }
    std::string reason;
    std::unique_ptr<HostBluetooth::CSerialLink> link = HostBluetooth::ConnectSerial(address, channel, reason);
    if (!link)
    {
        Remember(reason);
        return false;
    }
    RegisterCommDevice(port, link->DevicePath());
    // The link is kept for as long as the port is registered, since it owns the connection behind
    // the device path.
    g_link = std::move(link);
    g_lastError.Empty();
    return true;
}

CString CBtComPort::GetLastRegisterError()
{
    return g_lastError;
}

bool CBtComPort::Deregister()
{
    // Having nothing to release counts as success, so callers need not check first.
    if (!g_link)
        return true;
    // The port number is withdrawn before the link is closed, so it does not point to a device
    // whose connection is already gone.
    DeregisterCommDevice(kVirtualPort);
    g_link.reset();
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

bool CBluetoothComPort::DeviceToOpen(int& number)
{
    // Ports other than 99 are used as they are. For 99 the number becomes that of the virtual port
    // or, with the fallback, 99 again; on false it must not be opened.
    number = m_Port;
    m_BluetoothFailure.Empty();
    if (number != kBuiltInPort)
        return true;
    number = CBtComPort::GetPortNumber();
    // The result of Register is not needed, as the check below asks for the registration itself.
    // An existing registration is used again.
    if (number != -1 && !CBtComPort::IsRegistered())
        CBtComPort::Register(m_DeviceText);
    // Without an adapter, or without a registration, the device named for COM99 is the port;
    // without one the reason of the Bluetooth road is kept for the user.
    if (number == -1 || !CBtComPort::IsRegistered())
    {
        if (!HasNamedFallback())
        {
            m_BluetoothFailure = CBtComPort::GetLastRegisterError();
            return false;
        }
        number = kBuiltInPort;
    }
    return true;
}

bool CBluetoothComPort::OpenAgain()
{
    if (IsOpen())
        return true;
    // The built-in Bluetooth link of a device that went away is dropped: the device is connected
    // anew when it is back.
    if (m_Port == kBuiltInPort)
        CBtComPort::Deregister();
    int number = 0;
    if (!DeviceToOpen(number))
        return false;
    if (OpenDevice(number))
        return true;
    // Drops a link that DeviceToOpen may just have made, so that the next call connects afresh.
    if (m_Port == kBuiltInPort)
        CBtComPort::Deregister();
    return false;
}

bool CBluetoothComPort::Open()
{
    if (IsOpen())
        return true;
    int number = 0;
    if (!DeviceToOpen(number))
        return false;
    {
        // A Bluetooth device may take seconds to answer: the hourglass shows meanwhile.
        CWaitCursor wait;
        // The device is resolved once, above; the attempts repeat only the opening of the port.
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
    // Closing and a pause of half a second come before the new attempt. m_Reopened is set only
    // when the port is open again.
    Close();
    Sleep(500);
    if (!Open())
        return false;
    m_Reopened = true;
    return true;
}

// Makes up to five attempts with 100 ms after each failure. After the fourth the port is reopened
// for one last attempt; if reopening fails or m_AutoReopen is off, the fourth was the last. A port
// that is not open fails at once.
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
    // The base class is named explicitly, here and in the writes below; a plain call would come
    // back to this method and never end.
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
