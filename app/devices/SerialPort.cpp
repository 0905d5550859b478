/*
 * Drives a serial port through the Win32 communication functions, with timed reads as bytes or
 * text and writes of text, bytes or raw buffers. Settings are stored in the object and reach the
 * device through ApplySettings, either at once when the port is open or during OpenDevice. The
 * reading methods share one pattern: set the timeouts with SetReadWait, fetch with ReadRaw, then
 * record the times with EndRead. The timeouts belong to the open handle, so each read sets its own
 * before fetching. Elapsed times come from one tick count shared by all ports.
 */
#include "devices/SerialPort.h"

#include "core/CodePage.h"
#include "core/FileApi.h"
#include "core/IdleInhibit.h"
#include "core/Time.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace
{
// The last reading stored by SerialTickFromRaw, shared by all ports and threads; 0 until the first
// call.
std::atomic<DWORD> g_previousTick{0};

// One less than the read buffer, because the block reads fetch one byte first and then up to this
// many more.
constexpr DWORD kQueueSize = CSerialPort::kMaxReadAvailable - 1;
// Exclusive limit: WriteString and WriteBytes send at most 512 bytes.
constexpr int kMaxWrite = 513;

// Multibyte (the handheld's ANSI code page) bytes to text; a zero byte ends the text.
CString BytesToText(const char* bytes, int count)
{
    const int length = static_cast<int>(strnlen(bytes, static_cast<size_t>(count)));
    if (length == 0)
        return CString();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    // No byte yields more than one wide character here, so a buffer of length characters is
    // enough; it is then cut to the number made, or to nothing if the conversion fails.
    const int made = MultiByteToWideChar(CP_ACP, 0, bytes, length, wide.data(), length);
    wide.resize(made > 0 ? static_cast<size_t>(made) : 0u);
    return CString(std::move(wide));
}

std::string TextToBytes(const CString& text)
{
    if (text.IsEmpty())
        return std::string();
    // The first call only measures. As the length is passed explicitly, no terminating zero is
    // counted or written.
    const int needed = WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(needed > 0 ? static_cast<size_t>(needed) : 0u, '\0');
    if (needed > 0)
        WideCharToMultiByte(CP_ACP, 0, text, text.GetLength(), bytes.data(), needed, nullptr, nullptr);
    return bytes;
}
} // namespace

DWORD SerialTickFromRaw(DWORD now)
{
    const DWORD previous = g_previousTick.load();
    // Folds a high count into the lower half unless it follows the previous reading within an
    // hour. With a previous value of 0, 0x90000000 becomes 0x10000001; after 0x7FFFFFF0,
    // 0x80000010 is only 32 ms later and stays.
    if ((previous > 0x7FFFFFFFu || now > 0x7FFFFFFFu) && static_cast<DWORD>(now - previous) > 3600000u)
        now -= 0x7FFFFFFFu;
    DWORD addition = 0;
    // Recognises a counter that restarted at 0x7FFFFFFF within the last hour. With a previous
    // value of 0x7FFFFFF0 and now 0x10 the gap is 31 ms, and this reading is returned as
    // 0x8000000F.
    if (now < previous && static_cast<DWORD>(now + 0x7FFFFFFFu - previous) < 3600000u)
        addition = 0x7FFFFFFFu;
    g_previousTick.store(now);
    return now + addition;
}

DWORD GetSerialTickCount()
{
    return SerialTickFromRaw(GetTickCount());
}

// Starting from the present moment keeps a new port from looking as if it had been silent for a
// long time.
CSerialPort::CSerialPort() : m_LastDataTime(GetSerialTickCount()) {}

CSerialPort::~CSerialPort() = default;

void CSerialPort::SetBaudRate(int rate)
{
    // A rate of zero or less keeps the old one. On a closed port the setters only store their
    // value, and OpenDevice applies it.
    if (rate > 0)
        m_BaudRate = rate;
    ApplySettings();
}

void CSerialPort::SetParity(int parity)
{
    m_Parity = static_cast<DWORD>(parity);
    ApplySettings();
}

void CSerialPort::SetStopBits(BYTE stopBits)
{
    m_StopBits = stopBits;
    ApplySettings();
}

int CSerialPort::GetDataBits() const
{
    // A stored 0 means the size follows the parity: 7 bits with parity, 8 without.
    if (m_DataBits != 0)
        return m_DataBits;
    return m_Parity != 0 ? 7 : 8;
}

bool CSerialPort::ApplySettings()
{
    if (!IsOpen())
        return false;
    m_Dcb.DCBlength = 28;
    // The current state is read first so that fields not set below keep the driver's values.
    GetCommState(m_Handle, &m_Dcb);
    // Zero bytes must be kept, since binary data may contain them.
    m_Dcb.fNull = 0;
    m_Dcb.BaudRate = static_cast<DWORD>(m_BaudRate);
    m_Dcb.ByteSize = static_cast<BYTE>(GetDataBits());
    m_Dcb.Parity = static_cast<BYTE>(m_Parity);
    m_Dcb.StopBits = m_StopBits;
    // m_Handshake is a bit mask: 1 for DSR/DTR, 2 for CTS/RTS, 4 for XON/XOFF. A value of 6 uses
    // the last two and simply holds DTR on.
    const bool dsr = (m_Handshake & 1) != 0;
    m_Dcb.fOutxDsrFlow = dsr;
    m_Dcb.fDtrControl = dsr ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    const bool cts = (m_Handshake & 2) != 0;
    m_Dcb.fOutxCtsFlow = cts;
    m_Dcb.fRtsControl = cts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    m_Dcb.fOutX = (m_Handshake & 4) != 0;
    m_Dcb.fInX = m_Dcb.fOutX;
    m_Dcb.XonChar = 17;
    m_Dcb.XoffChar = 19;
    // XON is sent once the input queue has drained to 128 bytes, XOFF when fewer than 10 bytes are
    // free in it.
    m_Dcb.XonLim = 128;
    m_Dcb.XoffLim = 10;
    m_Dcb.fBinary = 1;
    m_Dcb.fParity = m_Parity != 0 ? 1 : 0;
    m_Dcb.fDsrSensitivity = 0;
    // If this were set, a line error would make reads and writes fail until ClearCommError is
    // called.
    m_Dcb.fAbortOnError = 0;
    m_Dcb.fErrorChar = 0;
    return SetCommState(m_Handle, &m_Dcb) != FALSE;
}

bool CSerialPort::OpenDevice(int number)
{
    m_PortName.Format(L"COM%d:", number);
    // The share mode of 0 opens the port exclusively, so a port already in use fails here.
    m_Handle = CreateFileW(m_PortName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_Handle == INVALID_HANDLE_VALUE)
        return false;
    m_DeviceLost = false;
    // Needs the handle from above, because ApplySettings does nothing on a closed port.
    ApplySettings();
    SetCommMask(m_Handle, EV_RXCHAR | EV_TXEMPTY);
    SetupComm(m_Handle, kQueueSize, kQueueSize);
    // The short pause lets stray bytes from opening the port arrive, so that the purge removes
    // them too.
    Sleep(10);
    PurgeInput();
    m_LastWriteTime = m_LastReadTime = GetSerialTickCount();
    return true;
}

bool CSerialPort::Open()
{
    // An open port is left as it is; a changed port number takes effect only after Close.
    if (IsOpen())
        return true;
    return OpenDevice(m_Port);
}

bool CSerialPort::Close()
{
    if (!IsOpen())
    {
        m_PortName.Empty();
        return false;
    }
    const bool closed = CloseHandle(m_Handle) != FALSE;
    // If closing fails the handle is kept, and IsOpen goes on returning true.
    if (closed)
        m_Handle = INVALID_HANDLE_VALUE;
    m_PortName.Empty();
    return closed;
}

bool CSerialPort::IsOpen()
{
    return m_Handle != INVALID_HANDLE_VALUE;
}

int CSerialPort::GetInputCount()
{
    if (!IsOpen())
        return 0;
    DWORD errors = 0;
    COMSTAT status{};
    // ClearCommError also resets the error flags. A call that finds an error returns 0 even if
    // bytes are waiting, and a later call can count them again.
    if (!ClearCommError(m_Handle, &errors, &status) || errors != 0)
        return 0;
    return static_cast<int>(status.cbInQue);
}

bool CSerialPort::PurgeInput()
{
    m_LastWriteTime = m_LastReadTime = GetSerialTickCount();
    return PurgeComm(m_Handle, PURGE_RXCLEAR) != FALSE;
}

bool CSerialPort::WriteRaw(const void* buffer, DWORD length)
{
    DWORD written = 0;
    // A successful but short write still updates the write time, yet returns false because not
    // everything was sent.
    if (!WriteFile(m_Handle, buffer, length, &written, nullptr))
        return false;
    m_LastWriteTime = GetSerialTickCount();
    return written == length;
}

bool CSerialPort::WriteString(CString text)
{
    SystemIdleTimerReset();
    if (!IsOpen() || text.GetLength() >= kMaxWrite)
        return false;
    // The limit is on the bytes that go out: a character may take several.
    const std::string bytes = TextToBytes(text);
    // For example, 300 characters of two bytes each pass the test on characters above but make 600
    // bytes and are refused.
    if (static_cast<int>(bytes.size()) >= kMaxWrite)
        return false;
    return WriteRaw(bytes.data(), static_cast<DWORD>(bytes.size()));
}

bool CSerialPort::WriteBytes(const CByteArray& bytes)
{
    SystemIdleTimerReset();
    if (!IsOpen() || bytes.GetSize() >= kMaxWrite)
        return false;
    // The bytes are copied into one contiguous block for WriteFile.
    std::vector<BYTE> copy(static_cast<size_t>(bytes.GetSize()));
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i)
        copy[static_cast<size_t>(i)] = bytes[i];
    return WriteRaw(copy.data(), static_cast<DWORD>(copy.size()));
}

bool CSerialPort::WriteByte(signed char byte)
{
    SystemIdleTimerReset();
    if (!IsOpen())
        return false;
    return WriteRaw(&byte, 1);
}

// Unlike WriteString and WriteBytes, this sets no limit on the length.
bool CSerialPort::Write(const void* buffer, DWORD length)
{
    SystemIdleTimerReset();
    if (!IsOpen())
        return false;
    return WriteRaw(buffer, length);
}

// The line stays in the break state, sending nothing, until ClearBreak is called.
bool CSerialPort::SetBreak()
{
    return SetCommBreak(m_Handle) != FALSE;
}

bool CSerialPort::ClearBreak()
{
    return ClearCommBreak(m_Handle) != FALSE;
}

void CSerialPort::SetReadWait(DWORD milliseconds, bool paced)
{
    COMMTIMEOUTS timeouts{};
    if (paced)
    {
        // The paced form tries to fill the whole request. It ends after a gap of the given time
        // between two bytes, or after 10 ms per byte requested plus that time: 100 bytes with 2000
        // ms give 3000 ms.
        timeouts.ReadIntervalTimeout = milliseconds;
        timeouts.ReadTotalTimeoutMultiplier = 10;
    }
    else
    {
        // With both values at MAXDWORD, Windows returns at once with whatever is queued; if
        // nothing is, it waits up to the constant for the first byte.
        timeouts.ReadIntervalTimeout = MAXDWORD;
        timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    }
    timeouts.ReadTotalTimeoutConstant = milliseconds;
    SetCommTimeouts(m_Handle, &timeouts);
}

DWORD CSerialPort::ReadRaw(void* buffer, DWORD length)
{
    DWORD got = 0;
    if (!ReadFile(m_Handle, buffer, length, &got, nullptr))
    {
        // Both a timeout and an error return 0; only m_DeviceLost tells that the device has gone.
        // OpenDevice clears it.
        if (GetLastError() == ERROR_DEVICE_NOT_CONNECTED)
            m_DeviceLost = true;
        return 0;
    }
    return got;
}

void CSerialPort::EndRead(bool delivered)
{
    // Every finished read moves the read time, but only one that brought bytes moves the data
    // time, which therefore shows how long the device has been silent.
    m_LastReadTime = GetSerialTickCount();
    if (delivered)
        m_LastDataTime = m_LastReadTime;
}

// The buffer must hold kMaxReadAvailable bytes. The first byte may take the full read timeout; the
// rest is what is queued by then or starts arriving within 10 ms.
bool CSerialPort::ReadAvailableBytes(char* buffer, size_t& count, const bool* abort)
{
    SystemIdleTimerReset();
    count = 0;
    if ((abort && *abort) || !IsOpen())
        return false;
    SetReadWait(m_ReadTimeout, false);
    if (ReadRaw(buffer, 1) != 1)
    {
        EndRead(false);
        return false;
    }
    SetReadWait(10, false);
    count = 1 + ReadRaw(buffer + 1, kQueueSize);
    EndRead(true);
    return true;
}

bool CSerialPort::ReadAvailable(CString& text, const bool* abort)
{
    text.Empty();
    char buffer[kMaxReadAvailable];
    size_t count = 0;
    if (!ReadAvailableBytes(buffer, count, abort))
        return false;
    // The conversion stops at a zero byte, so binary data should be read with ReadAvailableBytes
    // or ReadBytes.
    text = BytesToText(buffer, static_cast<int>(count));
    return true;
}

// Callers must go by the result, not by the size of the array: a timeout empties it, but an abort
// or a closed port leaves it at full length, filled with zeros.
bool CSerialPort::ReadBytes(CByteArray& bytes, const bool* abort)
{
    SystemIdleTimerReset();
    bytes.SetSize(kQueueSize + 1);
    for (INT_PTR i = 0; i < bytes.GetSize(); ++i)
        bytes[i] = 0;
    if ((abort && *abort) || !IsOpen())
        return false;
    std::vector<BYTE> buffer(kQueueSize + 1);
    SetReadWait(m_ReadTimeout, false);
    if (ReadRaw(buffer.data(), 1) != 1)
    {
        bytes.RemoveAll();
        EndRead(false);
        return false;
    }
    SetReadWait(10, false);
    const DWORD count = 1 + ReadRaw(buffer.data() + 1, kQueueSize);
    bytes.SetSize(static_cast<INT_PTR>(count));
    for (DWORD i = 0; i < count; ++i)
        bytes[static_cast<INT_PTR>(i)] = buffer[i];
    EndRead(true);
    return true;
}

bool CSerialPort::WaitForByte(signed char wanted, DWORD timeout)
{
    SystemIdleTimerReset();
    const DWORD start = GetSerialTickCount();
    // Unsigned subtraction gives the elapsed time. Bytes other than the wanted one are consumed
    // and lost, and a timeout of 0 returns false without reading.
    while (GetSerialTickCount() - start < timeout)
    {
        BYTE byte = 0;
        if (ReadByte(byte))
        {
            if (static_cast<signed char>(byte) == wanted)
                return true;
            continue;
        }
        Sleep(1);
    }
    return false;
}

bool CSerialPort::ReadByte(BYTE& byte)
{
    SystemIdleTimerReset();
    if (!IsOpen())
        return false;
    SetReadWait(10, false);
    const bool got = ReadRaw(&byte, 1) == 1;
    EndRead(got);
    return got;
}

// Succeeds as soon as one byte has arrived, so callers must compare count with length. A length of
// 0 succeeds without touching the port.
bool CSerialPort::Read(void* buffer, DWORD length, DWORD& count, const bool* abort)
{
    SystemIdleTimerReset();
    if (length == 0)
    {
        count = 0;
        return true;
    }
    if ((abort && *abort) || !IsOpen())
        return false;
    SetReadWait(m_ReadTimeout, true);
    BYTE* bytes = static_cast<BYTE*>(buffer);
    if (ReadRaw(bytes, 1) != 1)
    {
        count = 0;
        EndRead(false);
        return false;
    }
    count = 1 + (length > 1 ? ReadRaw(bytes + 1, length - 1) : 0);
    EndRead(true);
    return true;
}

int CSerialPort::ReadFirstByte(signed char stopByte, DWORD timeout)
{
    SystemIdleTimerReset();
    const DWORD start = GetSerialTickCount();
    // Two limits apply: the idle deadline moves on whenever input was found, the hard limit does
    // not. With a timeout of 3000 the wait ends after 3 silent seconds, or after 10 seconds in
    // all.
    DWORD idleDeadline = start + timeout;
    const DWORD hardLimit = start + (timeout > 10000 ? timeout : 10000);
    int first = 0;
    bool gotFirst = false;
    for (;;)
    {
        const DWORD now = GetSerialTickCount();
        // The signed difference stays correct when the tick count wraps: 0x00000005 against a
        // deadline of 0xFFFFFFF0 gives 21, so the deadline has passed.
        if (static_cast<int32_t>(now - idleDeadline) >= 0 || static_cast<int32_t>(now - hardLimit) > 0)
            break;
        if (GetInputCount() != 0)
        {
            BYTE byte = 0;
            const bool got = ReadByte(byte);
            if (got && !gotFirst)
            {
                // Kept as a signed value, so byte 200 is returned as -56. Later bytes are read
                // only to find the stop byte and are dropped.
                first = static_cast<signed char>(byte);
                gotFirst = true;
            }
            if (stopByte == 0 || (got && static_cast<signed char>(byte) == stopByte))
                break;
            idleDeadline = GetSerialTickCount() + timeout;
        }
        else
            Sleep(1);
    }
    EndRead(first > 0);
    return first;
}

bool CSerialPort::ReadUntilMarker(CString& text, const bool* abort, CString terminators, CString marker1,
                                  CString marker2)
{
    // Without a first marker the second is ignored and the plain terminator search runs.
    if (marker1.IsEmpty())
        return ReadUntilAny(text, abort, terminators);
    SystemIdleTimerReset();
    text.Empty();
    if ((abort && *abort) || !IsOpen())
        return false;
    char buffer[412] = {};
    SetReadWait(m_ReadTimeout, false);
    if (ReadRaw(buffer, 1) != 1)
    {
        EndRead(false);
        return false;
    }
    text = BytesToText(buffer, 1);
    const DWORD start = GetSerialTickCount();
    bool found = false;
    SetReadWait(10, false);
    const auto markerDone = [&](const CString& marker)
    {
        if (marker.IsEmpty())
            return false;
        // The whole text is searched after each block, so a marker split between two reads is
        // still found.
        const int at = text.Find(marker);
        if (at < 0)
            return false;
        // Set before the terminator is checked, so a marker whose terminator has not come by the
        // deadline still gives true. Terminators ahead of the marker do not count.
        found = true;
        return text.Mid(at).FindOneOf(terminators) >= 0;
    };
    for (;;)
    {
        const DWORD got = ReadRaw(buffer, 409);
        text += BytesToText(buffer, static_cast<int>(got));
        if (markerDone(marker1) || markerDone(marker2))
            break;
        // Counted from the first byte and tested after the markers, so the last block is still
        // examined.
        if (static_cast<int32_t>(GetSerialTickCount() - (start + m_ReadTimeout + 500)) > 0)
            break;
    }
    EndRead(true);
    return found;
}

bool CSerialPort::ReadUntilAny(CString& text, const bool* abort, CString terminators)
{
    SystemIdleTimerReset();
    text.Empty();
    if (!IsOpen())
        return false;
    std::string collected;
    collected.reserve(kQueueSize);
    DWORD wait = m_ReadTimeout;
    SetReadWait(wait, false);
    const DWORD start = GetSerialTickCount();
    bool delivered = false;
    while (!(abort && *abort))
    {
        // Reading one byte at a time leaves whatever follows the terminator in the queue for the
        // next read.
        char byte = 0;
        if (ReadRaw(&byte, 1) == 1)
        {
            delivered = true;
            const wchar_t asChar = static_cast<wchar_t>(static_cast<signed char>(byte));
            bool terminator = byte == 0;
            for (int i = 0; !terminator && i < terminators.GetLength(); ++i)
                terminator = terminators[i] == asChar;
            collected.push_back(byte);
            if (terminator)
            {
                // The terminator is part of the returned text, except for a zero byte, which the
                // conversion drops.
                text += BytesToText(collected.data(), static_cast<int>(collected.size()));
                EndRead(true);
                return true;
            }
            if (collected.size() == kQueueSize)
            {
                text += BytesToText(collected.data(), static_cast<int>(collected.size()));
                collected.clear();
            }
            // Once data flows, a read waits only 100 ms for the next byte instead of the full
            // timeout.
            if (wait != 100)
            {
                wait = 100;
                SetReadWait(wait, false);
            }
        }
        else
        {
            Sleep(10);
            // The deadline counts from the start but is tested only when a read brings nothing, so
            // a steady stream is not cut off. The partial text is handed over with a result of
            // false.
            if (static_cast<int32_t>(GetSerialTickCount() - (start + m_ReadTimeout)) >= 0)
            {
                text += BytesToText(collected.data(), static_cast<int>(collected.size()));
                EndRead(delivered);
                return false;
            }
        }
    }
    EndRead(delivered);
    return false;
}
