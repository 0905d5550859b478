#include "devices/LaserDevice.h"

#include "devices/LaserModels.h"

#include "res/DevicesRes.h"

#include "core/CodePage.h"
#include "core/MessageWindow.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The first byte c in the n bytes at p, or nullptr. Inline and sixteen bytes at a time: the
// searches run over a line or a burst, a few dozen bytes, where a library call costs more than
// the search.
const char* FindByte(const char* p, size_t n, char c)
{
    const char* const end = p + n;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16)
    {
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), wanted)));
        if (mask != 0)
            return p + __builtin_ctz(mask);
    }
#endif
    for (; p < end; ++p)
        if (*p == c)
            return p;
    return nullptr;
}
} // namespace

bool CLaserBurst::Read(CSerialPort& port, const bool* abort)
{
    const bool read = port.ReadAvailableBytes(m_bytes, m_length, abort);
    m_length = read ? static_cast<size_t>(std::find(m_bytes, m_bytes + m_length, '\0') - m_bytes) : 0;
    return read;
}

void CLaserLineBuffer::Compact(size_t adding)
{
    // Lines already taken are forgotten; the pending bytes move to the front only when the bytes
    // added would not fit behind them, so that most appends copy nothing but the new bytes.
    if (m_head >= m_bytes.size())
        Clear();
    else if (m_head > 0 && m_bytes.size() + adding > m_bytes.capacity())
    {
        m_bytes.erase(0, m_head);
        m_head = 0;
    }
}

void CLaserLineBuffer::Append(std::string_view bytes)
{
    const char* zero = FindByte(bytes.data(), bytes.size(), '\0');
    const size_t length = zero ? static_cast<size_t>(zero - bytes.data()) : bytes.size();
    Compact(length);
    m_bytes.append(bytes.data(), length);
}

bool CLaserLineBuffer::Receive(CSerialPort& port, const bool* abort)
{
    Compact(CSerialPort::kMaxReadAvailable);
    // The port writes into the buffer's tail, which is then cut to what came up to a 0 byte.
    const size_t before = m_bytes.size();
    m_bytes.resize(before + CSerialPort::kMaxReadAvailable);
    size_t count = 0;
    const bool read = port.ReadAvailableBytes(m_bytes.data() + before, count, abort);
    const char* tail = m_bytes.data() + before;
    m_bytes.resize(before + static_cast<size_t>(std::find(tail, tail + count, '\0') - tail));
    return read;
}

bool CLaserLineBuffer::TakeLine(std::string_view& line)
{
    const char* text = m_bytes.data() + m_head;
    size_t length = m_bytes.size() - m_head;
    const size_t start = length > 0 && text[0] == '\n' ? 1 : 0;
    if (const char* cr = FindByte(text + start, length - start, '\r'))
    {
        // The first line is handed out; whatever came after it waits for the next call.
        const size_t end = static_cast<size_t>(cr - text) + 1;
        line = std::string_view(text + start, end - start);
        m_head += end < length && text[end] == '\n' ? end + 1 : end;
        return true;
    }
    if (start > 0)
    {
        ++m_head;
        --length;
    }
    if (length > 0 && m_bytes.back() == '\n')
    {
        m_bytes.pop_back();
        --length;
    }
    if (length > kMaxPending)
        Clear();
    return false;
}

// The message box of a received line, shown on the thread that opened the device. A reader
// thread hands the text over through a message to that thread's window and waits for the box to
// close; the user-interface thread ends such a wait before it waits for the reader itself.
class CLaserLinePrompt
{
public:
    CLaserLinePrompt() : m_Owner(GetCurrentThreadId())
    {
        // The text travels in the prompt under its lock, so the message carries nothing more.
        m_Window.Create([this](UINT message, WPARAM /* the text is in the prompt */,
                               LPARAM /* the text is in the prompt */)
                        { return message == kShowLine ? OnShowLine() : 0; });
    }
    ~CLaserLinePrompt() { Stop(); }

    void Show(const CString& text)
    {
        if (GetCurrentThreadId() == m_Owner)
        {
            AfxMessageBox(text, MB_OK);
            return;
        }
        std::unique_lock<std::mutex> lock(m_Lock);
        if (m_Stopped || !m_Window.GetSafeHwnd())
            return;
        m_Text = text;
        m_Waiting = true;
        m_Closed = false;
        if (!::PostMessage(m_Window.GetSafeHwnd(), kShowLine, 0, 0))
        {
            m_Waiting = false;
            return;
        }
        m_Changed.wait(lock, [this] { return m_Closed || m_Stopped; });
        m_Waiting = false;
    }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Stopped = true;
        }
        m_Changed.notify_all();
    }

private:
    static constexpr UINT kShowLine = WM_APP + 0x124;

    LRESULT OnShowLine()
    {
        CString text;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (!m_Waiting || m_Stopped)
                return 0;
            text = m_Text;
        }
        AfxMessageBox(text, MB_OK);
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Closed = true;
        }
        m_Changed.notify_all();
        return 0;
    }

    const DWORD m_Owner;
    CMessageWindow m_Window;
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    CString m_Text;
    bool m_Waiting = false;
    bool m_Closed = false;
    bool m_Stopped = false;
};

CLaserDevice::CLaserDevice() = default;

CLaserDevice::~CLaserDevice() = default;

void CLaserDevice::ShowLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    const std::wstring text = CodePage::AnsiToWide(line);
    if (!m_Prompt)
        m_Prompt = std::make_unique<CLaserLinePrompt>();
    m_Prompt->Show(CString(text.c_str(), static_cast<int>(text.size())));
}

void CLaserDevice::StopPrompts()
{
    if (m_Prompt)
        m_Prompt->Stop();
}

bool CLaserDevice::Open(int model, int baudRate, int port, bool useBluetooth, CString bluetoothText)
{
    // The boxes of received lines belong to the thread that opens the device.
    m_Prompt = std::make_unique<CLaserLinePrompt>();
    m_Model = model;
    m_SerialPort.SetBaudRate(baudRate);
    m_SerialPort.SetPort(port);
    m_SerialPort.SetDeviceText(useBluetooth ? bluetoothText : CString());
    const LaserModel* entry = FindLaserModel(model);
    m_SerialPort.SetParity(entry ? entry->parity : 0);
    if (m_SerialPort.IsOpen())
        m_SerialPort.Close();
    m_PortLost = m_SayBack = false;
    const bool opened = m_SerialPort.Open();
    if (opened && model == 5)
        SendCommand("$DSX");
    return opened;
}

bool CLaserDevice::Close()
{
    m_PortLost = m_SayBack = false;
    if (m_Model == 5)
        SendCommand("$DOF");
    const bool closed = m_SerialPort.Close();
    // The built-in Bluetooth link is made for each opening: a laser switched off and on again
    // between two shots is connected anew by the next one.
    if (m_SerialPort.GetPort() == 99)
        CBtComPort::Deregister();
    return closed;
}

bool CLaserDevice::ReadMeasurement(CLaserLineBuffer& pending, CLaserShot& shot, const bool* abort)
{
    // A complete line left from an earlier burst is measured before the port is read again, so
    // that several lines arriving together each give their shot.
    std::string_view line;
    if (!pending.TakeLine(line))
    {
        if (m_PortLost && !OpenLostPort(abort))
            return false;
        if (!pending.Receive(m_SerialPort, abort))
        {
            if (m_SerialPort.DeviceLost())
                LosePort();
            return false;
        }
        if (m_SayBack)
        {
            m_SayBack = false;
            Say(IDS_LASER_PORT_BACK);
        }
        if (!pending.TakeLine(line))
            return false;
    }
    // Every line is measured into a fresh shot: values and flags of an earlier line (a distance
    // before an angle-only or status line) never stand for this one.
    shot = CLaserShot{};
    const LaserModel* entry = FindLaserModel(m_Model);
    if (!entry || !entry->parse(*this, line, shot))
        return false;
    // A value no instrument can measure (a garbled line, a sign or a unit lost) is said and the
    // shot is not used: nothing is logged from it.
    CString refusal;
    if (!ShotWithinLimits(shot, refusal))
    {
        if (!m_Prompt)
            m_Prompt = std::make_unique<CLaserLinePrompt>();
        m_Prompt->Show(refusal);
        return false;
    }
    return true;
}

void CLaserDevice::Say(UINT id)
{
    RegisterDevicesResources();
    CString format, text;
    format.LoadString(id);
    text.Format(format, m_SerialPort.GetPort());
    if (!m_Prompt)
        m_Prompt = std::make_unique<CLaserLinePrompt>();
    m_Prompt->Show(text);
}

CString CLaserDevice::OpenFailureText() const
{
    const CString& reason = m_SerialPort.GetBluetoothFailure();
    if (reason.IsEmpty())
        return CString();
    RegisterDevicesResources();
    CString format, text;
    format.LoadString(IDS_LASER_BLUETOOTH_FAILED);
    text.Format(format, reason.GetString());
    return text;
}

void CLaserDevice::LosePort()
{
    m_SerialPort.Close();
    m_PortLost = true;
    m_SayBack = false;
    m_NextOpen = GetTickCount() + kReopenEveryMs;
    Say(IDS_LASER_PORT_LOST);
}

bool CLaserDevice::OpenLostPort(const bool* abort)
{
    // Between two attempts the reader waits here, a little at a time, instead of spinning on the
    // closed port.
    const DWORD now = GetTickCount();
    if (static_cast<int>(m_NextOpen - now) > 0)
    {
        const DWORD wait = std::min<DWORD>(m_NextOpen - now, 250);
        for (DWORD waited = 0; waited < wait && !(abort && *abort); waited += 50)
            Sleep(50);
        return false;
    }
    if (!m_SerialPort.OpenAgain())
    {
        m_NextOpen = GetTickCount() + kReopenEveryMs;
        return false;
    }
    m_PortLost = false;
    m_SayBack = true;
    return true;
}

bool CLaserDevice::ShotWithinLimits(const CLaserShot& shot, CString& refusal)
{
    // Every model stores the azimuth as the mathematical angle pi/2 - azimuth and the angles in
    // radians; the checks are made on the values in the units the user reads.
    constexpr double kDegrees = 180.0 / 3.14159265358979323846;
    constexpr double kSlack = 1e-9; // 360 degrees and back again
    auto refuse = [&refusal](UINT id, double value)
    {
        RegisterDevicesResources();
        CString format, number;
        format.LoadString(id);
        number.Format(L"%.2f", value);
        refusal.Format(format, number.GetString());
        return false;
    };
    if (shot.m_DistanceValid && !(std::isfinite(shot.m_Distance) && shot.m_Distance > 0.0))
        return refuse(IDS_LASER_BAD_DISTANCE, shot.m_Distance);
    const double azimuth = (1.5707963267948966 - shot.m_Azimuth) * kDegrees;
    if (shot.m_AzimuthValid && !(azimuth >= -kSlack && azimuth <= 360.0 + kSlack))
        return refuse(IDS_LASER_BAD_AZIMUTH, azimuth);
    const double inclination = shot.m_Inclination * kDegrees;
    if (shot.m_InclinationValid && !(inclination >= -90.0 - kSlack && inclination <= 90.0 + kSlack))
        return refuse(IDS_LASER_BAD_INCLINATION, inclination);
    return true;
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

char CLaserDevice::CommandCheck(std::string_view command)
{
    // 153 is 0x43 + 0x56, as the instruments compute it, not the sum of the two bytes sent.
    unsigned sum = 153 + 3;
    for (const char c : command)
        sum += static_cast<unsigned char>(c);
    return static_cast<char>(0x20 + sum % 64);
}

bool CLaserDevice::SendCommand(std::string_view command)
{
    // The frame is filled in one buffer: model 5 sends one for every line it acknowledges.
    std::string frame;
    frame.reserve(command.size() + 9);
    frame.append("\x01"
                 "CT"
                 "\x02");
    frame.append(command);
    frame += '\x03';
    frame += CommandCheck(command);
    frame.append("\x04\r\n");
    m_SerialPort.SetReadTimeout(100);
    if (!m_SerialPort.Write(frame.data(), static_cast<DWORD>(frame.size())))
        return false;
    if (!command.empty() && (command[0] == 0x06 || command[0] == 0x15))
    {
        Sleep(55);
        return false;
    }
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000)
    {
        CLaserBurst reply;
        if (reply.Read(m_SerialPort, nullptr) && reply.Text().find('\n') != std::string_view::npos)
        {
            Sleep(55);
            return true;
        }
    }
    return false;
}

bool CLaserDevice::SendText(std::string_view text)
{
    const bool written = m_SerialPort.Write(text.data(), static_cast<DWORD>(text.size()));
    if (written)
        Sleep(100);
    return written;
}

bool CLaserDevice::QueryUnits()
{
    // Without an open port there is no instrument to ask.
    if (m_Model != 6 || !m_SerialPort.IsOpen())
        return false;
    static const char* const commands[] = {"\x10", ".U\r", "F17\r", "W\r", "Q\r"};
    bool metric = false;
    for (const std::string_view command : commands)
    {
        SendText(command);
        Sleep(200);
        CLaserBurst reply;
        reply.Read(m_SerialPort, nullptr);
        if (command == ".U\r")
            metric = reply.Text() == "=U0\r";
    }
    return metric;
}
