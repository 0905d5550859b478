#include "devices/LaserDevice.h"

#include "devices/LaserModels.h"

#include "core/Time.h"

#include <cwchar>
#include <utility>

namespace
{
constexpr int kMaxPendingLine = 160;
}

bool CLaserDevice::Open(int model, double instrumentHeight, int baudRate, int port, bool useBluetooth,
                        CString bluetoothText)
{
    m_Model = model;
    m_InstrumentHeight = instrumentHeight;
    m_BaudRate = baudRate;
    m_PortNumber = port;
    m_UseBluetooth = useBluetooth;
    m_BluetoothText = bluetoothText;
    m_SerialPort.SetBaudRate(baudRate);
    m_SerialPort.SetPort(port);
    const LaserModel* entry = FindLaserModel(model);
    m_SerialPort.SetParity(entry ? entry->parity : 0);
    if (m_SerialPort.IsOpen())
        m_SerialPort.Close();
    const bool opened = m_SerialPort.Open();
    if (opened && model == 5)
        SendCommand(L"$DSX");
    return opened;
}

bool CLaserDevice::Close()
{
    if (m_Model == 5)
        SendCommand(L"$DOF");
    return m_SerialPort.Close();
}

bool CLaserDevice::TakeLine(CString& pending, CString& line)
{
    // The texts are changed in place, so that a stream of lines reuses the two buffers.
    const wchar_t* text = pending.GetString();
    int length = pending.GetLength();
    // A line feed left over from the previous line's CR LF belongs to no line.
    const int start = length > 0 && text[0] == L'\n' ? 1 : 0;
    const wchar_t* cr = std::wmemchr(text + start, L'\r', static_cast<size_t>(length - start));
    if (cr)
    {
        // The first line is handed out; whatever came after it waits for the next call.
        const int end = static_cast<int>(cr - text) + 1;
        std::wmemcpy(line.GetBufferSetLength(end - start), text + start, static_cast<size_t>(end - start));
        const int next = end < length && text[end] == L'\n' ? end + 1 : end;
        pending.Delete(0, next);
        return true;
    }
    if (start > 0)
    {
        pending.Delete(0, 1);
        --length;
    }
    if (length > 0 && pending[length - 1] == L'\n')
        pending.Delete(length - 1, 1);
    if (pending.GetLength() > kMaxPendingLine)
        pending.Empty();
    return false;
}

bool CLaserDevice::AppendBurst(CString& pending, const CString& burst, CString& line)
{
    pending += burst;
    return TakeLine(pending, line);
}

bool CLaserDevice::ReadMeasurement(CString& pending, CLaserShot& shot, const bool* abort)
{
    // A complete line left from an earlier burst is measured before the port is read again, so
    // that several lines arriving together each give their shot.
    CString line;
    if (!TakeLine(pending, line))
    {
        CString burst;
        if (!m_SerialPort.ReadAvailable(burst, abort))
            return false;
        if (!AppendBurst(pending, burst, line))
            return false;
    }
    const LaserModel* entry = FindLaserModel(m_Model);
    return entry && entry->parse(*this, line, shot);
}

bool CLaserDevice::RaiseRts()
{
    if (m_Model == 0)
        EscapeCommFunction(m_SerialPort.GetHandle(), SETRTS);
    return true;
}

void CLaserDevice::PulseRts()
{
    if (m_Model != 0)
        return;
    EscapeCommFunction(m_SerialPort.GetHandle(), CLRRTS);
    Sleep(200);
    EscapeCommFunction(m_SerialPort.GetHandle(), SETRTS);
}

wchar_t CLaserDevice::CommandCheck(const CString& command)
{
    // 153 is 0x43 + 0x56, as the instruments compute it, not the sum of the two bytes sent.
    unsigned sum = 153 + 3;
    for (int i = 0; i < command.GetLength(); ++i)
        sum += static_cast<unsigned>(command[i]);
    return static_cast<wchar_t>(0x20 + sum % 64);
}

bool CLaserDevice::SendCommand(const CString& command)
{
    // The frame is filled in one buffer: model 5 sends one for every line it acknowledges.
    const int length = command.GetLength();
    CString frame;
    wchar_t* out = frame.GetBufferSetLength(length + 9);
    out[0] = L'\x01';
    out[1] = L'C';
    out[2] = L'T';
    out[3] = L'\x02';
    std::wmemcpy(out + 4, command.GetString(), static_cast<size_t>(length));
    out[length + 4] = L'\x03';
    out[length + 5] = CommandCheck(command);
    out[length + 6] = L'\x04';
    out[length + 7] = L'\r';
    out[length + 8] = L'\n';
    m_SerialPort.SetReadTimeout(100);
    if (!m_SerialPort.WriteString(frame))
        return false;
    if (!command.IsEmpty() && (command[0] == 0x06 || command[0] == 0x15))
    {
        Sleep(55);
        return false;
    }
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000)
    {
        CString reply;
        if (m_SerialPort.ReadAvailable(reply, nullptr) && reply.Find(L'\n') >= 0)
        {
            Sleep(55);
            return true;
        }
    }
    return false;
}

bool CLaserDevice::SendText(const CString& text)
{
    const bool written = m_SerialPort.WriteString(text);
    if (written)
        Sleep(100);
    return written;
}

bool CLaserDevice::QueryUnits()
{
    // Without an open port there is no instrument to ask.
    if (m_Model != 6 || !m_SerialPort.IsOpen())
        return false;
    static const wchar_t* const commands[] = {L"\x10", L".U\r", L"F17\r", L"W\r", L"Q\r"};
    bool metric = false;
    for (const wchar_t* command : commands)
    {
        SendText(command);
        Sleep(200);
        CString reply;
        m_SerialPort.ReadAvailable(reply, nullptr);
        if (CString(command) == CString(L".U\r"))
            metric = reply == CString(L"=U0\r");
    }
    return metric;
}
