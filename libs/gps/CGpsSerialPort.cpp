/*
 * Drives a serial port through blocking Win32 calls and adds retries on top for the receiver
 * classes. Settings are stored first and reach the device when Open or a setter calls
 * ApplySettings. Writes pass through RawWrite and reads through ReadRaw, which stamp the activity
 * times and note a vanished device in m_bDeviceLost. Read timeouts belong to the handle, so each
 * read method sets its own before reading. CBluetoothOrSerialPort repeats failed opens and writes,
 * and reopens the port once during a failing write.
 */
#include "gps/CGpsSerialPort.h"

#include "core/CodePage.h"
#include "core/FileApi.h"
#include "core/IdleInhibit.h"
#include "core/KernelObject.h"
#include "core/Time.h"
#include "gps/GPSSupport.h"
#include "ui/WinApp.h"

#include <cstring>

namespace
{
std::atomic<DWORD> g_lastTick{0};
constexpr int kMaxWrite = 512;
constexpr int kReadChunk = 4096;
} // namespace

DWORD CGpsSerialPort::TickCount()
{
    DWORD now = GetTickCount();
    const DWORD last = g_lastTick.load();
    // Folds a reading that lies over an hour from the last one in both directions back by
    // 0x7FFFFFFF. With a last value of 0 and a reading of 0x90000000, adding 0x80000001 wraps
    // round 32 bits to 0x10000001.
    if ((now > 0x7FFFFFFFu || last > 0x7FFFFFFFu) && (now - last > 3600000u && last - now > 3600000u))
        now += 0x80000001u;
    DWORD result = now;
    if (now < last && last - now < 3600000u)
        result += 0x7FFFFFFFu;
    g_lastTick = now;
    return result;
}

CGpsSerialPort::CGpsSerialPort()
{
    const DWORD now = TickCount();
    m_dwLastActivity = now;
    m_dwLastRead = now;
    m_dwLastWrite = 0;
}

CGpsSerialPort::~CGpsSerialPort()
{
    CGpsSerialPort::Close();
}

bool CGpsSerialPort::IsOpen()
{
    const HANDLE h = m_hPort.load();
    return h != INVALID_HANDLE_VALUE && h != nullptr;
}

// Zero means an empty queue, a closed port or a line error. ClearCommError also resets the error,
// so a later call can count the waiting bytes again.
int CGpsSerialPort::GetInputCount()
{
    if (!IsOpen())
        return 0;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(m_hPort.load(), &errors, &stat) || errors != 0)
        return 0;
    return static_cast<int>(stat.cbInQue);
}

bool CGpsSerialPort::PurgeInput()
{
    if (!IsOpen())
        return false;
    const bool ok = PurgeComm(m_hPort.load(), PURGE_RXABORT | PURGE_RXCLEAR) != FALSE;
    const DWORD now = TickCount();
    m_dwLastActivity = now;
    m_dwLastWrite = now;
    return ok;
}

// Opens the device for exclusive use (share mode 0); port 3 becomes "COM3:". An already open port
// is left untouched.
bool CGpsSerialPort::Open()
{
    if (IsOpen())
        return true;
    m_PortName.Format(L"COM%d:", m_nPort);
    HANDLE h = CreateFileW(m_PortName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
    {
        m_PortName.Empty();
        return false;
    }
    // Stored before the calls below, because ApplySettings and PurgeInput do nothing while m_hPort
    // holds no handle.
    m_hPort = h;
    m_bDeviceLost = false;
    ApplySettings();
    SetCommMask(h, EV_RXCHAR | EV_TXEMPTY);
    SetupComm(h, 4096, 4096);
    GpsSleep(10);
    // Drops what arrived before and while the settings were applied, so reading starts with fresh
    // input.
    PurgeInput();
    const DWORD now = TickCount();
    m_dwLastActivity = now;
    m_dwLastWrite = now;
    return true;
}

bool CGpsSerialPort::Close()
{
    if (!IsOpen())
        return false;
    // The member is emptied before the handle is closed, so a thread that loads it afterwards
    // finds no port rather than a dead handle.
    const HANDLE h = m_hPort.exchange(INVALID_HANDLE_VALUE);
    const bool ok = CloseHandle(h) != FALSE;
    m_PortName.Empty();
    return ok;
}

// Rates of zero or less are ignored. With the port closed the value is only stored, and Open
// applies it.
void CGpsSerialPort::SetBaudRate(int baud)
{
    if (baud <= 0)
        return;
    m_nBaudRate = baud;
    if (IsOpen())
        ApplySettings();
}

void CGpsSerialPort::SetFlowControl(BYTE flow)
{
    m_nFlowControl = flow;
    if (IsOpen())
        ApplySettings();
}

void CGpsSerialPort::SetParity(int parity)
{
    m_nParity = parity;
    if (IsOpen())
        ApplySettings();
}

void CGpsSerialPort::SetStopBits(BYTE stopBits)
{
    m_nStopBits = stopBits;
    if (IsOpen())
        ApplySettings();
}

bool CGpsSerialPort::ApplySettings()
{
    if (!IsOpen())
        return false;
    const HANDLE h = m_hPort.load();
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // Starting from the driver's current state keeps the DCB fields that are not set below.
    if (!GetCommState(h, &dcb))
        return false;
    dcb.BaudRate = static_cast<DWORD>(m_nBaudRate);
    // An explicit data-bit count wins; otherwise parity means 7 bits and no parity means 8.
    dcb.ByteSize = m_nDataBits ? m_nDataBits : (m_nParity ? 7 : 8);
    dcb.Parity = static_cast<BYTE>(m_nParity);
    dcb.StopBits = m_nStopBits;
    dcb.fDsrSensitivity = FALSE;
    // The flow value is a bit set: 1 for DSR/DTR, 2 for CTS/RTS, 4 for XON/XOFF. A value of 6
    // gives the last two together, with DTR simply held on.
    if (m_nFlowControl & 1)
    {
        dcb.fOutxDsrFlow = TRUE;
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    }
    else
    {
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
    }
    if (m_nFlowControl & 2)
    {
        dcb.fOutxCtsFlow = TRUE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    }
    else
    {
        dcb.fOutxCtsFlow = FALSE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
    }
    const BOOL xon = (m_nFlowControl & 4) ? TRUE : FALSE;
    dcb.fOutX = xon;
    dcb.fInX = xon;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.XonLim = 128;
    dcb.XoffLim = 10;
    // Windows supports only binary mode, so this must be TRUE.
    dcb.fBinary = TRUE;
    dcb.fParity = m_nParity != 0;
    dcb.fErrorChar = FALSE;
    dcb.fAbortOnError = FALSE;
    m_Dcb = dcb;
    return SetCommState(h, &dcb) != FALSE;
}

// True only when the whole count was written; a partial write counts as failure. The times are
// stamped even after a failed attempt.
bool CGpsSerialPort::RawWrite(const BYTE* bytes, int count)
{
    SystemIdleTimerReset();
    if (!IsOpen())
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(m_hPort.load(), bytes, static_cast<DWORD>(count), &written, nullptr) != FALSE;
    if (!ok && GetLastError() == ERROR_DEVICE_NOT_CONNECTED)
        m_bDeviceLost = true;
    const DWORD now = TickCount();
    m_dwLastActivity = now;
    m_dwLastWrite = now;
    return ok && written == static_cast<DWORD>(count);
}

// Text over 512 characters is refused whole, not cut. The buffer has room for two bytes per
// character, as double-byte code pages need.
bool CGpsSerialPort::WriteString(const CString& text)
{
    const int n = text.GetLength();
    if (n > kMaxWrite)
        return false;
    char buf[kMaxWrite * 2 + 1];
    // WideCharToMultiByte treats a length of zero as an error, so empty text skips it.
    const int bytes = n ? WideCharToMultiByte(CP_ACP, 0, text, n, buf, sizeof(buf), nullptr, nullptr) : 0;
    if (n && bytes <= 0)
        return false;
    return RawWrite(reinterpret_cast<const BYTE*>(buf), bytes);
}

bool CGpsSerialPort::WriteBytes(const std::vector<BYTE>& bytes)
{
    if (bytes.size() > static_cast<std::size_t>(kMaxWrite))
        return false;
    return RawWrite(bytes.data(), static_cast<int>(bytes.size()));
}

bool CGpsSerialPort::WriteByte(BYTE b)
{
    return RawWrite(&b, 1);
}

// Unlike WriteString and WriteBytes, this sets no upper limit on the length.
bool CGpsSerialPort::Write(const void* buffer, int count)
{
    if (buffer == nullptr || count < 0)
        return false;
    return RawWrite(static_cast<const BYTE*>(buffer), count);
}

bool CGpsSerialPort::SetBreak()
{
    return IsOpen() && SetCommBreak(m_hPort.load()) != FALSE;
}

bool CGpsSerialPort::ClearBreak()
{
    return IsOpen() && ClearCommBreak(m_hPort.load()) != FALSE;
}

// With MAXDWORD for both `interval` and `multiplier`, ReadFile returns buffered bytes at once, or
// else waits up to `constant` milliseconds for the first one. Most readers here rely on that rule.
bool CGpsSerialPort::SetReadTimeouts(DWORD interval, DWORD multiplier, DWORD constant)
{
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = interval;
    t.ReadTotalTimeoutMultiplier = multiplier;
    t.ReadTotalTimeoutConstant = constant;
    return SetCommTimeouts(m_hPort.load(), &t) != FALSE;
}

// A timeout is a success with `got` at 0, so callers must test `got` and not only the result.
bool CGpsSerialPort::ReadRaw(BYTE* buffer, int count, DWORD& got)
{
    got = 0;
    SystemIdleTimerReset();
    if (!IsOpen())
        return false;
    const bool ok = ReadFile(m_hPort.load(), buffer, static_cast<DWORD>(count), &got, nullptr) != FALSE;
    if (!ok && GetLastError() == ERROR_DEVICE_NOT_CONNECTED)
        m_bDeviceLost = true;
    const DWORD now = TickCount();
    m_dwLastActivity = now;
    // The read time moves only when bytes arrive, whereas the activity time moves with each
    // attempt.
    if (got)
        m_dwLastRead = now;
    return ok;
}

// Waits up to m_nReadTimeout for one byte, then collects what has queued up behind it, at most
// 4097 bytes in all. The result is true in each case; an empty vector is the sign that nothing
// came.
bool CGpsSerialPort::ReadBytes(std::vector<BYTE>& bytes, const bool& abort)
{
    bytes.clear();
    if (abort || !IsOpen())
        return true;
    SetReadTimeouts(MAXDWORD, MAXDWORD, static_cast<DWORD>(m_nReadTimeout));
    BYTE first;
    DWORD got = 0;
    ReadRaw(&first, 1, got);
    if (got == 1)
    {
        bytes.push_back(first);
        SetReadTimeouts(MAXDWORD, MAXDWORD, 10);
        BYTE buf[kReadChunk];
        ReadRaw(buf, kReadChunk, got);
        bytes.insert(bytes.end(), buf, buf + got);
    }
    return true;
}

bool CGpsSerialPort::ReadAvailable(CString& text, const bool& abort)
{
    text.Empty();
    std::vector<BYTE> bytes;
    const bool ok = ReadBytes(bytes, abort);
    if (!bytes.empty())
    {
        // Converting from the ANSI code page never yields more characters than bytes, so the byte
        // count is enough room.
        wchar_t* w = text.GetBuffer(static_cast<int>(bytes.size()));
        const int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<int>(bytes.size()), w, static_cast<int>(bytes.size()));
        text.ReleaseBuffer(n > 0 ? n : 0);
    }
    return ok;
}

bool CGpsSerialPort::ReadByte(BYTE& b)
{
    if (!IsOpen())
        return false;
    SetReadTimeouts(MAXDWORD, MAXDWORD, 10);
    DWORD got = 0;
    return ReadRaw(&b, 1, got) && got == 1;
}

// Bytes that do not match are consumed and lost. The time runs from the start of the call and is
// not extended by arriving bytes.
bool CGpsSerialPort::WaitForByte(BYTE b, int milliseconds)
{
    const DWORD start = TickCount();
    while (TickCount() - start < static_cast<DWORD>(milliseconds))
    {
        BYTE c;
        if (ReadByte(c))
        {
            if (c == b)
                return true;
        }
        else
            GpsSleep(1);
    }
    return false;
}

// A `maximum` of 0 succeeds with nothing read; otherwise false means that no first byte came in
// time.
bool CGpsSerialPort::ReadBuffer(BYTE* buffer, int maximum, int& got, const bool& abort)
{
    got = 0;
    if (maximum == 0)
        return true;
    if (abort || buffer == nullptr || maximum < 0 || !IsOpen())
        return false;
    // Here the time allowed grows with the request: if m_nReadTimeout were 500, reading 99 more
    // bytes could take 99 * 10 + 500 = 1490 ms, but a 500 ms gap between bytes ends it sooner.
    SetReadTimeouts(static_cast<DWORD>(m_nReadTimeout), 10, static_cast<DWORD>(m_nReadTimeout));
    DWORD n = 0;
    ReadRaw(buffer, 1, n);
    if (n != 1)
        return false;
    DWORD more = 0;
    if (maximum > 1)
        ReadRaw(buffer + 1, maximum - 1, more);
    got = 1 + static_cast<int>(more);
    return true;
}

// Returns the first byte read, not the one that matched, and 0 if none came. A `b` of 0 stops
// after one byte.
int CGpsSerialPort::ReadUntilByte(BYTE b, int milliseconds)
{
    BYTE first = 0;
    bool haveFirst = false;
    const DWORD start = TickCount();
    DWORD idleStart = start;
    // Two limits apply: silence for `milliseconds`, restarted by each byte, and a total of at
    // least 10 s. With 2000, a quiet line ends the wait after 2 s and a steady stream without `b`
    // after 10 s.
    const DWORD limit = static_cast<DWORD>(milliseconds > 10000 ? milliseconds : 10000);
    while (IsOpen())
    {
        const DWORD now = TickCount();
        if (now - idleStart >= static_cast<DWORD>(milliseconds) || now - start >= limit)
            break;
        if (GetInputCount() == 0)
        {
            GpsSleep(1);
            continue;
        }
        BYTE c;
        if (!ReadByte(c))
            continue;
        if (!haveFirst)
        {
            first = c;
            haveFirst = true;
        }
        idleStart = TickCount();
        if (b == 0 || c == b)
            break;
    }
    return first;
}

// Reads until `first` or `second` appears with `endText` at or after it, or until m_nReadTimeout +
// 500 ms have passed since the first byte. The result is true once a marker is found, even if its
// end text did not arrive. An empty `second` is ignored.
bool CGpsSerialPort::ReadUntilText(CString& text, const bool& abort, const CString& endText,
                                   const CString& first, const CString& second)
{
    text.Empty();
    if (abort || !IsOpen())
        return false;
    SetReadTimeouts(MAXDWORD, MAXDWORD, static_cast<DWORD>(m_nReadTimeout));
    BYTE c;
    DWORD got = 0;
    ReadRaw(&c, 1, got);
    if (got != 1)
        return false;
    std::string bytes(1, static_cast<char>(c));
    const DWORD start = TickCount();
    auto contains = [&](const CString& marker)
    {
        if (marker.IsEmpty())
            return false;
        const int at = text.Find(marker);
        return at >= 0 && text.Find(endText, at) >= 0;
    };
    for (;;)
    {
        // The text is rebuilt from all bytes so far, so a marker split between two reads is still
        // found.
        text = CString(bytes.c_str(), static_cast<int>(bytes.size()));
        if (contains(first) || contains(second))
            break;
        if (TickCount() - start > static_cast<DWORD>(m_nReadTimeout + 500) || abort)
            break;
        SetReadTimeouts(MAXDWORD, MAXDWORD, 10);
        BYTE buf[kReadChunk];
        ReadRaw(buf, kReadChunk, got);
        bytes.append(reinterpret_cast<const char*>(buf), got);
    }
    return text.Find(first) >= 0 || (!second.IsEmpty() && text.Find(second) >= 0);
}

// Appends to `text` without emptying it, and keeps the terminator. A zero byte also ends the line.
// On timeout or abort the partial line is appended and the result is false.
bool CGpsSerialPort::ReadLine(CString& text, const bool& abort, const CString& terminators)
{
    if (abort || !IsOpen())
        return false;
    std::string line;
    const DWORD start = TickCount();
    bool firstByte = true;
    for (;;)
    {
        SetReadTimeouts(MAXDWORD, MAXDWORD, firstByte ? static_cast<DWORD>(m_nReadTimeout) : 100);
        BYTE c;
        DWORD got = 0;
        ReadRaw(&c, 1, got);
        if (got == 1)
        {
            firstByte = false;
            line.push_back(static_cast<char>(c));
            if (c == 0 || terminators.Find(static_cast<wchar_t>(c)) >= 0)
            {
                text += CString(line.c_str(), static_cast<int>(line.size()));
                return true;
            }
            // Long lines are moved into `text` in pieces of 4096 bytes, and reading continues with
            // the same line.
            if (line.size() >= kReadChunk)
            {
                text += CString(line.c_str(), static_cast<int>(line.size()));
                line.clear();
            }
            continue;
        }
        GpsSleep(10);
        // Checked only after an empty read, so a line that keeps arriving is not cut off when the
        // time is up.
        if (TickCount() - start > static_cast<DWORD>(m_nReadTimeout) || abort)
        {
            text += CString(line.c_str(), static_cast<int>(line.size()));
            return false;
        }
    }
}

bool CBluetoothOrSerialPort::Open()
{
    if (IsOpen())
        return true;
    if (m_nPort == BLUETOOTH_PORT)
        return false; // no Bluetooth service on this platform
    CWaitCursor cursor;
    // Tries up to m_nOpenAttempts times and stops at the first success.
    for (int i = 0; i < m_nOpenAttempts && !IsOpen(); ++i)
        CGpsSerialPort::Open();
    return IsOpen();
}

// When reopening is not allowed, the port stays as it is. If the new Open fails, the port is left
// closed.
bool CBluetoothOrSerialPort::Reopen()
{
    if (!m_bReopenAllowed)
        return false;
    CWaitCursor cursor;
    Close();
    GpsSleep(500);
    if (!Open())
        return false;
    m_bReopened = true;
    return true;
}

// Up to five attempts, 100 ms apart; the port is re-opened once after the fourth failure. A
// write that still fails is reported as failed.
template <class F> bool CBluetoothOrSerialPort::Retry(F write)
{
    if (!IsOpen())
        return false;
    for (int attempt = 1; attempt <= 5; ++attempt)
    {
        if (write())
            return true;
        GpsSleep(100);
        // RawWrite loads m_hPort anew on each call, so the fifth attempt uses the handle from the
        // reopened port.
        if (attempt == 4 && !Reopen())
            return false;
    }
    return false;
}

bool CBluetoothOrSerialPort::WriteString(const CString& text)
{
    // The qualified name calls the base write; the plain one would enter this method again without
    // end.
    return Retry([&] { return CGpsSerialPort::WriteString(text); });
}

bool CBluetoothOrSerialPort::WriteBytes(const std::vector<BYTE>& bytes)
{
    return Retry([&] { return CGpsSerialPort::WriteBytes(bytes); });
}

bool CBluetoothOrSerialPort::WriteByte(BYTE b)
{
    return Retry([&] { return CGpsSerialPort::WriteByte(b); });
}

bool CBluetoothOrSerialPort::Write(const void* buffer, int count)
{
    return Retry([&] { return CGpsSerialPort::Write(buffer, count); });
}
