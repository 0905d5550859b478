/*
 * Offers the handheld's COM-port calls on top of Linux terminal devices. A port number is resolved
 * to a device path, and OpenCommPort opens, checks and locks that device, puts it into raw mode
 * and wraps it in a kernel object behind a handle. Settings calls go through PortCall, which holds
 * the port's lock for their whole length. Reads, writes and event waits instead register an
 * Operation with its own wake counter and block without the lock, so that a purge, a mask change
 * or a close can reach them. Closing refuses new operations, wakes the running ones and waits for
 * them to leave before the descriptor goes away.
 */
#include "core/Serial.h"

#include "core/ModemLines.h"

#include "core/FileApi.h"
#include "core/Registry.h"

// The kernel's own terminal interface (termios2) takes any baud rate; the C library's <termios.h>
// cannot be included beside it.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// A steady clock, so that setting the system time does not stretch or cut time-outs.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Stands for "no time limit" and is tested for before any arithmetic on a deadline.
constexpr std::int64_t kForever = INT64_MAX;

// The kinds of call that PurgeComm, SetCommMask and closing wake.
enum OpKind
{
    // Single bits, so that WakeOps can be given several kinds in one mask.
    kReadOp = 1,
    kWriteOp = 2,
    kEventOp = 4
};

// One open port. The settings, masks, counters and operation list are guarded by m_lock; a
// registered operation may use m_fd without it, because closing waits for m_ops to empty before it
// changes the descriptor.
class CSerialPortObject : public CKernelObject
{
public:
    // Takes ownership of the descriptor.
    CSerialPortObject(int fd, DWORD access) : m_fd(fd), m_access(access) {}
    // Has work left only when OnLastHandleClosed has not closed the descriptor and set m_fd to -1,
    // as for a port given up before it had a handle.
    ~CSerialPortObject() override
    {
        if (m_fd >= 0)
        {
            ::ioctl(m_fd, TIOCNXCL);
            ::close(m_fd);
        }
    }

    BOOL Read(void* buffer, DWORD toRead, DWORD* read) override;
    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override;
    void OnLastHandleClosed() override;

    BOOL WaitEvent(DWORD* event);
    // Wakes the calls in progress of the given kinds (m_lock held).
    void WakeOps(int kinds);

    // A read, write or event wait in progress: it can be woken through its own event counter.
    class Operation
    {
    public:
        Operation(CSerialPortObject& port, int kind);
        ~Operation();
        bool Started() const { return m_efd >= 0; }
        // Polls the device for the events and the wake counter; returns false when woken.
        // revents gets the device's poll result.
        bool Poll(short events, std::int64_t timeoutMs, short& revents);
        // Waits for the wake counter only; returns false when woken.
        bool Pause(std::int64_t timeoutMs);

    private:
        friend class CSerialPortObject;
        CSerialPortObject& m_port;
        int m_kind;
        // Stays -1 when the operation was not registered, either because the port is closing or
        // because no counter could be made.
        int m_efd = -1;
    };

    // The start shared by Read and Write once their operation is registered: a port that closes
    // fails (ERROR_INVALID_HANDLE), an empty transfer succeeds at once and a missing buffer fails
    // (ERROR_INVALID_PARAMETER). Returns false when the call ends here, with its result.
    static bool StartTransfer(const Operation& op, DWORD count, const void* buffer, BOOL& result);
    // The time-outs and the direction's abort generation (m_rxAbortGeneration or
    // m_txAbortGeneration) at the start of a transfer, read together under the lock.
    COMMTIMEOUTS SnapshotTimeouts(const DWORD& generation, DWORD& abortGeneration);
    // After a poll woken by the operation's counter: whether the transfer is to end because the
    // port closes or its direction was purged since it started.
    bool Aborted(const DWORD& generation, DWORD abortGeneration);

    std::mutex m_lock;
    // Signalled when an operation unregisters; closing waits on it.
    std::condition_variable m_opsDone;
    int m_fd;
    const DWORD m_access;
    bool m_closing = false;
    // Borrowed pointers to operations living on their callers' stacks; each removes itself in its
    // destructor.
    std::vector<Operation*> m_ops;
    DCB m_dcb{};
    COMMTIMEOUTS m_timeouts{};
    DWORD m_mask = 0;
    // Changes at each SetCommMask, even with an equal mask, so that a wait in progress can tell it
    // was superseded.
    DWORD m_maskGeneration = 0;
    // A counter instead of a flag: a transfer compares it with the value noted at its start, so a
    // purge ends transfers already running and nothing has to be reset for later ones.
    DWORD m_rxAbortGeneration = 0;
    DWORD m_txAbortGeneration = 0;
    // True from a write until the drained queue has been reported, so that an idle port does not
    // keep signalling EV_TXEMPTY.
    bool m_txPending = false;
    DWORD m_inQueue = 0;
    DWORD m_outQueue = 0;
};

CSerialPortObject::Operation::Operation(CSerialPortObject& port, int kind) : m_port(port), m_kind(kind)
{
    std::lock_guard<std::mutex> guard(port.m_lock);
    // Tested under the same lock under which closing sets m_closing, so no operation can slip in
    // after the close has begun to wait.
    if (port.m_closing || port.m_fd < 0)
        return;
    // Non-blocking, because Poll empties the counter by reading until a read fails.
    m_efd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_efd >= 0)
        port.m_ops.push_back(this);
}

CSerialPortObject::Operation::~Operation()
{
    if (m_efd < 0)
        return;
    {
        // Leaves the list under the lock before the counter is closed, so WakeOps cannot write to
        // a descriptor that is gone. The closing thread, if there is one, is told to look at the
        // list again.
        std::lock_guard<std::mutex> guard(m_port.m_lock);
        m_port.m_ops.erase(std::find(m_port.m_ops.begin(), m_port.m_ops.end(), this));
        m_port.m_opsDone.notify_all();
    }
    ::close(m_efd);
}

bool CSerialPortObject::Operation::Poll(short events, std::int64_t timeoutMs, short& revents)
{
    pollfd fds[2] = {{m_port.m_fd, events, 0}, {m_efd, POLLIN, 0}};
    // Limits beyond the range of int are cut; the transfer loops work out the remaining time again
    // after each poll, so a long wait just takes several rounds.
    const int timeout =
        timeoutMs == kForever ? -1 : static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX));
    const int result = ::poll(fds, 2, timeout);
    // A time-out and an interrupted poll both give revents 0 and a true result; the caller's loop
    // then looks at the device and the clock again.
    revents = result > 0 ? fds[0].revents : 0;
    if (result > 0 && fds[1].revents)
    {
        std::uint64_t count;
        // One read returns the whole count and sets it to zero; the next fails with EAGAIN and
        // ends the loop. Without this the following poll would return at once.
        while (::read(m_efd, &count, sizeof count) > 0)
        {
        }
        return false;
    }
    return true;
}

bool CSerialPortObject::Operation::Pause(std::int64_t timeoutMs)
{
    pollfd wake = {m_efd, POLLIN, 0};
    // A limit of zero or less returns true without waiting.
    while (timeoutMs > 0)
    {
        const std::int64_t start = SteadyMs();
        const int result = ::poll(&wake, 1, static_cast<int>(std::min<std::int64_t>(timeoutMs, INT_MAX)));
        if (result > 0)
            return false;
        if (result == 0)
            return true;
        // Reached when poll itself failed, for example through a signal; the time already spent is
        // taken off before waiting again.
        timeoutMs -= SteadyMs() - start;
    }
    return true;
}

void CSerialPortObject::WakeOps(int kinds)
{
    const std::uint64_t one = 1;
    // A counter that already holds a wake stays readable, so several wakes before the operation
    // looks merge into one, and the result of the write does not matter.
    for (Operation* op : m_ops)
        if (op->m_kind & kinds) [[maybe_unused]]
            auto written = ::write(op->m_efd, &one, sizeof one);
}

void CSerialPortObject::OnLastHandleClosed()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Set before the wake, so that woken operations find the reason and new ones are refused.
    m_closing = true;
    WakeOps(kReadOp | kWriteOp | kEventOp);
    // The wait gives up the lock meanwhile, which the leaving operations need in order to
    // unregister. Closing the descriptor earlier could let a running call use a number that has
    // since been given to another file.
    m_opsDone.wait(lock, [this] { return m_ops.empty(); });
    if (m_fd >= 0)
    {
        // The exclusive mode outlives this descriptor while another one keeps the terminal open.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
}

bool HungUp(short revents)
{
    // POLLHUP, POLLERR and POLLNVAL are reported by poll even when they were not asked for.
    return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool CSerialPortObject::StartTransfer(const Operation& op, DWORD count, const void* buffer, BOOL& result)
{
    result = FALSE;
    if (!op.Started())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Tested before the buffer, so that a null buffer with a length of 0 succeeds.
    if (count == 0)
    {
        result = TRUE;
        return false;
    }
    if (!buffer)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// The counter comes in by reference so that it is read here, under the lock, and not by the caller
// beforehand; Aborted does the same.
COMMTIMEOUTS CSerialPortObject::SnapshotTimeouts(const DWORD& generation, DWORD& abortGeneration)
{
    std::lock_guard<std::mutex> guard(m_lock);
    abortGeneration = generation;
    return m_timeouts;
}

bool CSerialPortObject::Aborted(const DWORD& generation, DWORD abortGeneration)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closing || generation != abortGeneration;
}

// Takes what the device has queued, then polls until more comes or the nearer of the total and
// interval limits passes. Running out of time is a success with fewer bytes than asked for,
// possibly 0, so callers must look at the count.
BOOL CSerialPortObject::Read(void* buffer, DWORD toRead, DWORD* read)
{
    DWORD ignored = 0;
    if (!read)
        read = &ignored;
    *read = 0;
    if (!(m_access & GENERIC_READ))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Registered before the abort counter is noted, so that a purge after the snapshot finds the
    // operation in the list and wakes it.
    Operation op(*this, kReadOp);
    BOOL result = FALSE;
    if (!StartTransfer(op, toRead, buffer, result))
        return result;
    DWORD abortGeneration;
    const COMMTIMEOUTS t = SnapshotTimeouts(m_rxAbortGeneration, abortGeneration);
    // Interval MAXDWORD with both totals 0 means: return what is queued now, without waiting.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    // Interval and multiplier MAXDWORD with a constant in between means: wait up to the constant
    // for the first data, then return with what is there.
    const bool firstByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                           t.ReadTotalTimeoutConstant > 0 && t.ReadTotalTimeoutConstant < MAXDWORD;
    const std::int64_t start = SteadyMs();
    std::int64_t deadline = kForever;
    std::int64_t interval = 0;
    if (firstByte)
        deadline = start + t.ReadTotalTimeoutConstant;
    else if (!immediate)
    {
        // With a multiplier of 10, a constant of 100 and 20 bytes asked for, the limit is 300 ms
        // after the start. The multiplication is done in 64 bits, as the product can exceed a
        // DWORD. Both values 0 mean no total limit.
        if (t.ReadTotalTimeoutMultiplier || t.ReadTotalTimeoutConstant)
            deadline = start + static_cast<std::int64_t>(t.ReadTotalTimeoutMultiplier) * toRead +
                       t.ReadTotalTimeoutConstant;
        interval = t.ReadIntervalTimeout;
    }

    auto* out = static_cast<unsigned char*>(buffer);
    DWORD got = 0;
    std::int64_t lastByte = start;
    bool hungUp = false;
    bool sawHangUp = false;
    bool aborted = false;
    for (;;)
    {
        // The descriptor is non-blocking: an empty queue gives EAGAIN, and the waiting is left to
        // the poll below.
        const ssize_t n = ::read(m_fd, out + got, toRead - got);
        if (n > 0)
        {
            got += static_cast<DWORD>(n);
            lastByte = SteadyMs();
            if (got == toRead)
                break;
            // Reads on until the queue is empty before looking at the limits, so bytes that have
            // already arrived are taken even when time is up.
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // After a hang-up was polled, one more round of reading collects what was still queued;
        // when that finds nothing, the line counts as gone.
        if (n == 0 || (n < 0 && errno != EAGAIN) || sawHangUp)
        {
            hungUp = true;
            break;
        }
        // The queue is known to be empty here, so these two modes have what they came for.
        if (immediate || (firstByte && got > 0))
            break;
        const std::int64_t now = SteadyMs();
        std::int64_t remaining = deadline == kForever ? kForever : deadline - now;
        // The interval runs from the last byte and starts only once a byte has come. With a total
        // limit at 300 ms, an interval of 50, the last byte at 120 and the time now 130, the wait
        // is min(170, 40) = 40 ms.
        if (interval > 0 && got > 0)
            remaining = std::min(remaining, lastByte + interval - now);
        if (remaining <= 0)
            break;
        short revents = 0;
        // A wake alone does not end the read: a purge between registration and snapshot leaves the
        // counter set although its generation is the one noted, and then the loop goes on.
        if (!op.Poll(POLLIN, remaining, revents) && Aborted(m_rxAbortGeneration, abortGeneration))
        {
            aborted = true;
            break;
        }
        // A hang-up together with POLLIN means there is still data to fetch, so the reading
        // continues first.
        sawHangUp = HungUp(revents) && !(revents & POLLIN);
    }
    // A read that finds the peer gone fails, but not before its own total time-out has passed, as
    // it would on a silent line: reader loops that poll with time-outs keep their pace instead of
    // spinning on the dead port. Reads without a total time-out fail at once.
    if (hungUp && got == 0 && !aborted && deadline != kForever && !op.Pause(deadline - SteadyMs()))
        aborted = true;
    *read = got;
    // The count has already been stored, so bytes received before the purge or close are reported
    // although the call fails.
    if (aborted)
    {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    // When some bytes arrived before the hang-up the read succeeds with them, and the next read
    // reports the lost device.
    if (hungUp && got == 0)
    {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    return TRUE;
}

// Hands the data to the driver in as many pieces as it accepts and polls for room in between. It
// returns once the bytes are queued, not once they are on the line.
BOOL CSerialPortObject::Write(const void* buffer, DWORD toWrite, DWORD* written)
{
    DWORD ignored = 0;
    if (!written)
        written = &ignored;
    *written = 0;
    if (!(m_access & GENERIC_WRITE))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Operation op(*this, kWriteOp);
    BOOL result = FALSE;
    if (!StartTransfer(op, toWrite, buffer, result))
        return result;
    DWORD abortGeneration;
    const COMMTIMEOUTS t = SnapshotTimeouts(m_txAbortGeneration, abortGeneration);
    std::int64_t deadline = kForever;
    // As for reads, a multiplier of 1 and a constant of 50 allow 150 ms for 100 bytes; with both 0
    // the write waits for room without limit.
    if (t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant)
        deadline = SteadyMs() + static_cast<std::int64_t>(t.WriteTotalTimeoutMultiplier) * toWrite +
                   t.WriteTotalTimeoutConstant;
    const auto* in = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    bool failed = false;
    bool aborted = false;
    while (done < toWrite)
    {
        const ssize_t n = ::write(m_fd, in + done, toWrite - done);
        if (n > 0)
        {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
        {
            failed = true;
            break;
        }
        const std::int64_t remaining = deadline == kForever ? kForever : deadline - SteadyMs();
        // A time-out is not an error: the call succeeds with *written below toWrite, and the
        // caller must compare the two.
        if (remaining <= 0)
            break;
        short revents = 0;
        if (!op.Poll(POLLOUT, remaining, revents) && Aborted(m_txAbortGeneration, abortGeneration))
        {
            aborted = true;
            break;
        }
        // A hang-up without room to write cannot improve by waiting, so the loop stops here.
        if (HungUp(revents) && !(revents & POLLOUT))
        {
            failed = true;
            break;
        }
    }
    *written = done;
    // Done for aborted and failed writes too, as their first bytes may be queued. An event waiter
    // may be sleeping without a limit; the wake makes it see m_txPending and start watching the
    // queue. The guard's block ends before op is destroyed, which takes the same lock.
    if (done > 0)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_txPending = true;
        WakeOps(kEventOp);
    }
    if (aborted)
    {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    if (failed)
    {
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return FALSE;
    }
    return TRUE;
}

BOOL CSerialPortObject::WaitEvent(DWORD* event)
{
    // Registered before the mask is read, so that a SetCommMask in between leaves its wake in the
    // counter and is not lost.
    Operation op(*this, kEventOp);
    if (!op.Started())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD mask;
    DWORD generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Mask and generation are copied together, so that a later mismatch proves the mask was
        // set after this copy.
        mask = m_mask;
        generation = m_maskGeneration;
    }
    // Receive data and an empty output queue are the two events detected here; a mask with neither
    // would wait for nothing.
    if ((mask & (EV_RXCHAR | EV_TXEMPTY)) == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (;;)
    {
        DWORD events = 0;
        bool txPending = false;
        if (mask & EV_RXCHAR)
        {
            int queued = 0;
            // Looks at the queue's present state, so bytes that came before the call report the
            // event at once, and again at the next call if nobody reads them.
            if (::ioctl(m_fd, FIONREAD, &queued) == 0 && queued > 0)
                events |= EV_RXCHAR;
        }
        if (mask & EV_TXEMPTY)
        {
            // Testing and clearing m_txPending under one lock keeps a write that finishes at the
            // same moment from having its flag wiped out.
            std::lock_guard<std::mutex> guard(m_lock);
            int outstanding = 0;
            if (m_txPending && ::ioctl(m_fd, TIOCOUTQ, &outstanding) == 0 && outstanding == 0)
            {
                events |= EV_TXEMPTY;
                // One report per drain; the next needs another write.
                m_txPending = false;
            }
            txPending = m_txPending;
        }
        if (events)
        {
            *event = events;
            return TRUE;
        }
        // The output queue has no poll event of its own: look again every 10 ms while it drains.
        short revents = 0;
        // Even with no events asked for, poll still reports a hang-up. Without pending output
        // there is no time limit: data, a hang-up or a wake ends the wait.
        const bool woken = !op.Poll((mask & EV_RXCHAR) ? POLLIN : 0, txPending ? 10 : kForever, revents);
        if (woken)
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_closing)
            {
                SetLastError(ERROR_OPERATION_ABORTED);
                return FALSE;
            }
            // A new mask ends the wait successfully with no events. A wake that matches neither
            // case comes from a write, or from a mask change already seen, and the loop looks
            // again.
            if (m_maskGeneration != generation)
            {
                *event = 0;
                return TRUE;
            }
        }
        if (HungUp(revents))
        {
            SetLastError(ERROR_DEVICE_NOT_CONNECTED);
            return FALSE;
        }
    }
}

// Locks a port for a settings call; Port() is null (with the last error set) when the handle
// is not an open port.
class PortCall
{
public:
    explicit PortCall(HANDLE handle) : m_ref(ReferenceHandle(handle))
    {
        m_port = m_ref.As<CSerialPortObject>();
        // The lock is held until the PortCall is destroyed, so a settings function sees and
        // changes the port in one step. The mutex is not recursive: nothing called meanwhile may
        // lock the same port.
        if (m_port)
        {
            m_lock = std::unique_lock<std::mutex>(m_port->m_lock);
            // The handle was valid when looked up, but a close may have begun before the lock was
            // obtained.
            if (m_port->m_fd < 0 || m_port->m_closing)
                m_port = nullptr;
        }
        if (!m_port)
            SetLastError(ERROR_INVALID_HANDLE);
    }
    CSerialPortObject* Port() const { return m_port; }

private:
    // Declared before m_lock on purpose: members are destroyed in reverse order, so the mutex is
    // released before the reference that keeps its owner alive is dropped.
    CKernelObjectRef m_ref;
    CSerialPortObject* m_port = nullptr;
    std::unique_lock<std::mutex> m_lock;
};

bool GetTermios(int fd, termios2& tio)
{
    // Also serves as the test for a terminal, since other kinds of device refuse this request.
    return ::ioctl(fd, TCGETS2, &tio) == 0;
}

// Sets or clears modem lines; a device without modem lines (a pseudo-terminal) is not an error.
bool SetModemLine(int fd, int line, bool on)
{
    // These requests touch just the bits passed in, so the other modem lines keep their state.
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

// Puts the device into raw mode with the DCB's line settings; false when the device refuses.
bool ApplyDcb(int fd, const DCB& dcb)
{
    termios2 tio{};
    // Starts from the device's present settings, so flags not handled below are carried over.
    if (!GetTermios(fd, tio))
        return false;
    // Switches off input translation and flow characters; ICRNL, for one, would turn a received
    // carriage return into a line feed and spoil binary data.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY | INPCK | IGNPAR);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Multi-bit fields such as size and speed must be cleared first, because the new values are
    // merged in with OR.
    tio.c_cflag &=
        ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    // Standard rates by their own code (what other programs expect to read back), others as
    // free rates.
    static const struct
    {
        DWORD rate;
        tcflag_t code;
    } standard[] = {{50, B50},         {75, B75},         {110, B110},         {134, B134},
                    {150, B150},       {200, B200},       {300, B300},         {600, B600},
                    {1200, B1200},     {1800, B1800},     {2400, B2400},       {4800, B4800},
                    {9600, B9600},     {19200, B19200},   {38400, B38400},     {57600, B57600},
                    {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
                    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}};
    // Kept when no table entry matches: 9600 ends as B9600, while 12345 stays BOTHER and the
    // driver takes the number from the speed fields below.
    tcflag_t code = BOTHER;
    for (const auto& entry : standard)
        if (entry.rate == dcb.BaudRate)
            code = entry.code;
    // CREAD enables the receiver and CLOCAL ignores the carrier line, which many receivers do not
    // drive. The shifted code sets the input speed to the same rate.
    tio.c_cflag |= CREAD | CLOCAL | code | (code << IBSHIFT);
    tio.c_ispeed = tio.c_ospeed = dcb.BaudRate;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Byte sizes 5 to 8 map to indexes 0 to 3; ValidDcb must have accepted the block, or the index
    // leaves the table.
    tio.c_cflag |= sizes[dcb.ByteSize - 5];
    switch (dcb.Parity)
    {
    case ODDPARITY:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case EVENPARITY:
        tio.c_cflag |= PARENB;
        break;
    // With CMSPAR the parity bit is constant: PARODD makes it 1 (mark), its absence 0 (space).
    case MARKPARITY:
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case SPACEPARITY:
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // Received parity is checked only when the block asks for it and a parity is set; otherwise
    // bytes with errors are passed on as they are.
    if (dcb.fParity && dcb.Parity != NOPARITY)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag |= IGNPAR;
    // The terminal interface knows one or two stop bits, so one and a half becomes two.
    if (dcb.StopBits != ONESTOPBIT)
        tio.c_cflag |= CSTOPB;
    // The terminal has a single switch for both directions, so asking for either side of the
    // handshake turns on both.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        tio.c_cflag |= CRTSCTS;
    // fOutX lets a received XOFF stop our output; fInX below sends XOFF and XON to hold back the
    // peer.
    if (dcb.fOutX)
        tio.c_iflag |= IXON;
    if (dcb.fInX)
        tio.c_iflag |= IXOFF;
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
    // With the device in non-blocking mode, VMIN 1 makes an empty queue read as EAGAIN, so that
    // a read of 0 bytes always means the peer hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &tio) != 0)
        return false;
    // A line under handshake control is left to the driver. For the others a refusal is ignored,
    // as the line settings themselves are already in force.
    if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE)
        SetModemLine(fd, TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
    if (dcb.fRtsControl != RTS_CONTROL_HANDSHAKE)
        SetModemLine(fd, TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
    return true;
}

bool ValidDcb(const DCB& dcb)
{
    // The size limits protect the table index in ApplyDcb, so a block must pass here before it
    // goes there.
    return dcb.BaudRate >= 50 && dcb.BaudRate <= 4000000 && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 &&
           dcb.Parity <= SPACEPARITY && dcb.StopBits <= TWOSTOPBITS;
}

std::wstring PortKeyName(int portNumber)
{
    return L"Platform\\SerialPorts\\COM" + std::to_wstring(portNumber);
}

// The port's string value "Device" and DWORD value "Bluetooth" from the registry.
void ReadPortSettings(int portNumber, std::string& device, bool& bluetooth)
{
    HKEY key = nullptr;
    // With the key or a value missing, the outputs keep what the caller put in them, so they must
    // be set beforehand.
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, PortKeyName(portNumber).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    wchar_t path[MAX_PATH + 1] = {};
    DWORD type = 0;
    // Holds back the last element, so there is room for a terminator even when the value fills the
    // buffer.
    DWORD size = sizeof(path) - sizeof(wchar_t);
    if (RegQueryValueEx(key, L"Device", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ)
    {
        // The size comes back in bytes and the stored text may lack its terminator. With a 4-byte
        // wchar_t, "/dev/ttyS0" and its terminator take 44 bytes, so index 11 is set, just past
        // the text.
        path[std::min<size_t>(size / sizeof(wchar_t), MAX_PATH)] = L'\0';
        // The path is passed on as plain ASCII; a character outside that range becomes a question
        // mark.
        for (const wchar_t* c = path; *c; ++c)
            device += (*c > 0 && *c < 0x80) ? static_cast<char>(*c) : '?';
    }
    DWORD flag = 0;
    // Must be set again, as the query for the path left its own size there.
    size = sizeof flag;
    if (RegQueryValueEx(key, L"Bluetooth", nullptr, &type, reinterpret_cast<LPBYTE>(&flag), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        bluetooth = flag != 0;
    RegCloseKey(key);
}

// The devices the program registered for port numbers (RegisterCommDevice).
std::mutex g_registeredLock;
// Holds at most one entry per port number, because RegisterCommDevice replaces an existing one.
// Guarded by g_registeredLock.
std::vector<std::pair<int, std::string>> g_registered;

// Where the host device of a port was named.
enum class DeviceSource
{
    kRegistered,
    kEnvironment,
    kRegistry,
    kBluetooth,
    kDefault
};

// The host device of port n (see Serial.h) and where it was named; empty for port numbers below 1.
std::string ResolvePortDevice(int portNumber, DeviceSource& source)
{
    // The first match wins: registered device, environment variable, "Device" value, Bluetooth
    // flag, default. COM4 with just the Bluetooth flag gives /dev/rfcomm4.
    source = DeviceSource::kDefault;
    if (portNumber < 1)
        return std::string();
    {
        std::lock_guard<std::mutex> guard(g_registeredLock);
        for (const auto& [port, path] : g_registered)
            if (port == portNumber)
            {
                source = DeviceSource::kRegistered;
                return path;
            }
    }
    const std::string variable = "ORVA_COM" + std::to_string(portNumber);
    // A variable that is set but empty counts as not set.
    if (const char* path = std::getenv(variable.c_str()); path && *path)
    {
        source = DeviceSource::kEnvironment;
        return path;
    }
    std::string device;
    bool bluetooth = false;
    ReadPortSettings(portNumber, device, bluetooth);
    if (!device.empty())
    {
        source = DeviceSource::kRegistry;
        return device;
    }
    if (bluetooth)
    {
        source = DeviceSource::kBluetooth;
        return "/dev/rfcomm" + std::to_string(portNumber);
    }
    // These devices count from 0, so COM1 is /dev/ttyS0, whereas the Bluetooth names above use the
    // port number unchanged.
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}

// Gives a phrase that fits inside the parentheses of the line ReportOpenFailure writes.
std::string SourceText(int portNumber, DeviceSource source)
{
    const std::string n = std::to_string(portNumber);
    switch (source)
    {
    case DeviceSource::kRegistered:
        return "the Bluetooth connection the program made for COM" + n;
    case DeviceSource::kEnvironment:
        return "named by ORVA_COM" + n;
    case DeviceSource::kRegistry:
        return "named by the \"Device\" value of HKEY_LOCAL_MACHINE\\Platform\\SerialPorts\\COM" + n;
    case DeviceSource::kBluetooth:
        return "the Bluetooth device of COM" + n + ", whose \"Bluetooth\" value is set in the registry";
    case DeviceSource::kDefault:
        break;
    }
    return "the default device of COM" + n + "; ORVA_COM" + n + " or the registry names another";
}

// The reason an open failed with errno: the system's text, and for a device the user may not
// use, the group that may (serial devices usually belong to "dialout").
std::string OpenErrorText(const std::string& path, int error)
{
    std::string text = std::error_code(error, std::generic_category()).message();
    if (error == EBUSY)
        text += " (in use by another program)";
    if (error != EACCES && error != EPERM)
        return text;
    struct stat info
    {
    };
    // Looking up the group is an extra: when it fails, the system's text is returned alone.
    if (::stat(path.c_str(), &info) != 0)
        return text;
    // The group's name lies inside this buffer, so it must live until the text has been put
    // together.
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->gr_name)
        text += std::string("; the device belongs to the group \"") + found->gr_name +
                "\": add the user to it and log in again";
    return text;
}

// The user sees only that the receiver or the laser cannot be reached; this line on the standard
// error stream says which host device was tried and why it did not open. While a port keeps
// failing for the same reason (the laser tries its port several times in a row; the receiver's
// port is tried every few seconds while the device is away) the line is written once, and again
// only after ten minutes, so that a long log still shows the device missing without a line per
// attempt. An open that succeeds, or another reason, makes the next failure said at once.
std::mutex g_reportLock;
// The last line written for each port and when, guarded by g_reportLock.
std::map<int, std::pair<std::string, Clock::time_point>> g_lastReported;

void ReportOpenFailure(int portNumber, const std::string& path, DeviceSource source,
                       const std::string& reason)
{
    const std::string line = "serial port COM" + std::to_string(portNumber) + ": cannot open " + path + " (" +
                             SourceText(portNumber, source) + "): " + reason;
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> guard(g_reportLock);
        auto& [text, at] = g_lastReported[portNumber];
        // The line contains the path, its source and the reason, so a change in one of them is
        // written at once. With the same failure every 5 seconds from time 0, the next line comes
        // at 600 seconds.
        if (text == line && now - at < std::chrono::minutes(10))
            return;
        text = line;
        at = now;
    }
    // Written after the lock is released, so a slow error stream does not hold up reports for
    // other ports.
    std::fprintf(stderr, "%s\n", line.c_str());
}

void ForgetOpenFailure(int portNumber)
{
    std::lock_guard<std::mutex> guard(g_reportLock);
    g_lastReported.erase(portNumber);
}
} // namespace

static_assert(sizeof(DCB) == 28, "the control block keeps the handheld's layout");


// Takes effect at the next open; a port that is already open keeps its descriptor.
void RegisterCommDevice(int portNumber, const std::string& hostPath)
{
    std::lock_guard<std::mutex> guard(g_registeredLock);
    for (auto& entry : g_registered)
        if (entry.first == portNumber)
        {
            entry.second = hostPath;
            return;
        }
    g_registered.emplace_back(portNumber, hostPath);
}

void DeregisterCommDevice(int portNumber)
{
    std::lock_guard<std::mutex> guard(g_registeredLock);
    // A number that was not registered is no error, and the port then falls back to the next
    // source in ResolvePortDevice.
    g_registered.erase(std::remove_if(g_registered.begin(), g_registered.end(),
                                      [portNumber](const auto& entry) { return entry.first == portNumber; }),
                       g_registered.end());
}

std::string CommPortDevicePath(int portNumber)
{
    DeviceSource source;
    // Names the device an open would try now; whether it exists is not checked.
    return ResolvePortDevice(portNumber, source);
}

// Each check that fails closes what was opened before it, reports the reason and returns
// INVALID_HANDLE_VALUE with the last error set.
HANDLE OpenCommPort(int portNumber, DWORD access)
{
    DeviceSource source;
    const std::string path = ResolvePortDevice(portNumber, source);
    if (path.empty() || (access & (GENERIC_READ | GENERIC_WRITE)) == 0)
    {
        SetLastError(path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int mode = O_RDWR;
    if (!(access & GENERIC_WRITE))
        mode = O_RDONLY;
    else if (!(access & GENERIC_READ))
        mode = O_WRONLY;
    // O_NONBLOCK keeps the open from waiting for a carrier and gives the transfer loops their
    // EAGAIN. O_NOCTTY keeps the device from becoming our controlling terminal, whose hang-up
    // would signal the process.
    const int fd = ::open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        // Saved first, because the calls made for the report may change errno.
        const int error = errno;
        ReportOpenFailure(portNumber, path, source, OpenErrorText(path, error));
        SetLastError(error == EACCES || error == EBUSY || error == EPERM ? ERROR_ACCESS_DENIED
                                                                         : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info
    {
    };
    termios2 tio{};
    // Being a character device is not enough: /dev/null is one too, but it has no terminal
    // settings to read.
    if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !GetTermios(fd, tio))
    {
        ::close(fd);
        ReportOpenFailure(portNumber, path, source, "not a serial device (terminal)");
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    // One handle per port, as on the handheld: a lock that every opener of the device in any of
    // our processes respects, and the terminal's own exclusive mode against other programs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        ReportOpenFailure(portNumber, path, source, "in use (this program or another one has it open)");
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    ::ioctl(fd, TIOCEXCL);

    // From here on the object owns the descriptor, so the failure path below releases the object
    // instead of closing fd.
    auto* port = new CSerialPortObject(fd, access);
    DCB& dcb = port->m_dcb;
    dcb.DCBlength = sizeof(DCB);
    // Starts with the rate the device has now, or 9600 if it reports none; the frame is set to 8
    // data bits, no parity and one stop bit.
    dcb.BaudRate = tio.c_ospeed ? tio.c_ospeed : CBR_9600;
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = 1;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    // The rate is the one field taken from the device, so it alone can be out of range.
    if (!ValidDcb(dcb))
        dcb.BaudRate = CBR_9600;
    // Raw mode must be in place before the handle is given out: the transfer loops rely on VMIN 1
    // to tell an empty queue from a hang-up.
    if (!ApplyDcb(fd, dcb))
    {
        port->Release();
        ReportOpenFailure(portNumber, path, source, "the device refused the line settings");
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    ForgetOpenFailure(portNumber);
    SetLastError(ERROR_SUCCESS);
    return ToHandle(port);
}

BOOL GetCommState(HANDLE handle, LPDCB dcb)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    if (!dcb)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *dcb = call.Port()->m_dcb;
    termios2 tio{};
    // Reports the rate the device really runs at, which can differ from the requested one when the
    // driver picks the nearest it can make.
    if (GetTermios(call.Port()->m_fd, tio) && tio.c_ospeed)
        dcb->BaudRate = tio.c_ospeed;
    dcb->DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL SetCommState(HANDLE handle, LPDCB dcb)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    // Checked before the device is touched, so an invalid block leaves the port as it was.
    if (!dcb || !ValidDcb(*dcb))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!ApplyDcb(call.Port()->m_fd, *dcb))
    {
        // The device may have refused halfway, so the last accepted settings, still held in m_dcb,
        // are applied again.
        ApplyDcb(call.Port()->m_fd, call.Port()->m_dcb);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    call.Port()->m_dcb = *dcb;
    call.Port()->m_dcb.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    if (!timeouts)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *timeouts = call.Port()->m_timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    if (!timeouts)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Transfers in progress go on with the values they copied at their start; the new ones count
    // from the next Read or Write.
    call.Port()->m_timeouts = *timeouts;
    return TRUE;
}

BOOL SetCommMask(HANDLE handle, DWORD mask)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    call.Port()->m_mask = mask;
    // Raised before the wake and under the same lock, so a woken wait finds the new generation and
    // returns with no events.
    ++call.Port()->m_maskGeneration;
    call.Port()->WakeOps(kEventOp);
    return TRUE;
}

BOOL GetCommMask(HANDLE handle, LPDWORD mask)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    if (!mask)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *mask = call.Port()->m_mask;
    return TRUE;
}

BOOL WaitCommEvent(HANDLE handle, LPDWORD event, void*)
{
    // No PortCall here: it would hold the port's lock for the whole wait and shut out the calls
    // meant to end it. The reference keeps the object alive meanwhile.
    CKernelObjectRef ref = ReferenceHandle(handle);
    auto* port = ref.As<CSerialPortObject>();
    if (!port)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!event)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return port->WaitEvent(event);
}

BOOL SetupComm(HANDLE handle, DWORD inQueue, DWORD outQueue)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    call.Port()->m_inQueue = inQueue;
    call.Port()->m_outQueue = outQueue;
    return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    // Unknown flags are refused before anything is aborted or discarded.
    if (flags & ~static_cast<DWORD>(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CSerialPortObject* port = call.Port();
    if (flags & PURGE_RXABORT)
    {
        // The counter goes up before the wake, because the woken read compares it with its own
        // copy to learn that it was purged.
        ++port->m_rxAbortGeneration;
        port->WakeOps(kReadOp);
    }
    if (flags & PURGE_TXABORT)
    {
        ++port->m_txAbortGeneration;
        port->WakeOps(kWriteOp);
    }
    // Discards received bytes still queued in the driver. If this fails the call ends here: aborts
    // asked for have been signalled, but the output queue is not flushed.
    if ((flags & PURGE_RXCLEAR) && ::ioctl(port->m_fd, TCFLSH, TCIFLUSH) != 0)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if ((flags & PURGE_TXCLEAR) && ::ioctl(port->m_fd, TCFLSH, TCOFLUSH) != 0)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

BOOL ClearCommError(HANDLE handle, LPDWORD errors, LPCOMSTAT status)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    if (errors)
        *errors = 0;
    if (status)
    {
        // Fields other than the two counts below stay zero, and so does a count the device cannot
        // supply.
        std::memset(status, 0, sizeof *status);
        int queued = 0;
        if (::ioctl(call.Port()->m_fd, FIONREAD, &queued) == 0 && queued > 0)
            status->cbInQue = static_cast<DWORD>(queued);
        int outstanding = 0;
        if (::ioctl(call.Port()->m_fd, TIOCOUTQ, &outstanding) == 0 && outstanding > 0)
            status->cbOutQue = static_cast<DWORD>(outstanding);
    }
    return TRUE;
}

BOOL SetCommBreak(HANDLE handle)
{
    // Takes no PortCall of its own, since EscapeCommFunction locks the port and a second lock on
    // the same thread would deadlock.
    return EscapeCommFunction(handle, SETBREAK);
}
BOOL ClearCommBreak(HANDLE handle)
{
    return EscapeCommFunction(handle, CLRBREAK);
}

BOOL EscapeCommFunction(HANDLE handle, DWORD function)
{
    PortCall call(handle);
    if (!call.Port())
        return FALSE;
    // Told of the request before it is carried out, so also of one that fails or has an unknown
    // code. It runs with the port locked and must not lock it again.
    RecordModemLineRequest(handle, function);
    const int fd = call.Port()->m_fd;
    bool done = false;
    switch (function)
    {
    case SETDTR:
    case CLRDTR:
        // A device without modem lines also counts as done, so programs can run against a
        // pseudo-terminal.
        done = SetModemLine(fd, TIOCM_DTR, function == SETDTR);
        break;
    case SETRTS:
    case CLRRTS:
        done = SetModemLine(fd, TIOCM_RTS, function == SETRTS);
        break;
    case SETXOFF:
        // Suspends our output as if XOFF had been received, until SETXON resumes it.
        done = ::ioctl(fd, TCXONC, TCOOFF) == 0;
        break;
    case SETXON:
        done = ::ioctl(fd, TCXONC, TCOON) == 0;
        break;
    case SETBREAK:
        // The break condition stays on the line until CLRBREAK ends it.
        done = ::ioctl(fd, TIOCSBRK) == 0;
        break;
    case CLRBREAK:
        done = ::ioctl(fd, TIOCCBRK) == 0;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!done)
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
