// The receiver port (open attempts, retried writes, line settings) and the acknowledgement wait
// with the library's precise timer.
#include "GpsTestUtil.h"

#include "gps/CAck.h"
#include "gps/CGPSEngine.h"
#include "gps/CPreciseTimer.h"
#include "gps/GPSSupport.h"
#include "gps/PlainReceivers.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace gpstest;

namespace
{
std::vector<int>* g_pauses = nullptr;
void RecordPause(int ms)
{
    g_pauses->push_back(ms);
}

// A port whose writes fail, counting the attempts.
class FailingPort : public CBluetoothOrSerialPort
{
public:
    int m_nAttempts = 0;

protected:
    bool RawWrite(const BYTE*, int) override
    {
        ++m_nAttempts;
        return false;
    }
};
} // namespace

// Port 99 is the Bluetooth port, which this library has no service for: it stays closed, also
// when a host device is named for COM99 (the laser's port 99 opens such a device).
TEST(Port, BluetoothPortNeverOpens)
{
    for (bool named : {false, true})
    {
        SCOPED_TRACE(named ? "COM99 named" : "COM99 not named");
        std::unique_ptr<Pty> device = named ? std::make_unique<Pty>(99) : nullptr;
        CBluetoothOrSerialPort port;
        port.SetPort(99);
        EXPECT_FALSE(port.Open());
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.WriteString(L"x")); // a closed port writes nothing
    }
}

TEST(Port, FailingWritesAreReportedAfterOneReopen)
{
    Pty pty(11);
    ASSERT_TRUE(pty.Ok());
    FailingPort port;
    port.SetPort(11);
    ASSERT_TRUE(port.Open());
    std::vector<int> pauses;
    g_pauses = &pauses;
    GpsSetSleepHook(&RecordPause);
    const bool ok = port.WriteString(L"$PASHS,RST\r\n");
    const bool tooLong = port.WriteString(CString(L'x', 513));
    GpsSetSleepHook(nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(port.m_nAttempts, 5);
    EXPECT_TRUE(port.m_bReopened);
    // 100 ms after each failure; after the fourth: close, 500 ms, open (with its own 10 ms).
    EXPECT_EQ(std::vector<int>(pauses.begin(), pauses.begin() + 7),
              (std::vector<int>{100, 100, 100, 100, 500, 10, 100}));
    // The base write refuses more than 512 characters without trying.
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(port.m_nAttempts, 5);
    EXPECT_TRUE(port.IsOpen());
}

TEST(Port, LineSettings)
{
    Pty pty(12);
    ASSERT_TRUE(pty.Ok());
    CBluetoothOrSerialPort port;
    port.SetPort(12);
    port.SetBaudRate(9600);
    port.SetParity(EVENPARITY);
    ASSERT_TRUE(port.Open());
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port.GetHandle(), &dcb));
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 7); // 7 data bits with parity
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    port.SetParity(NOPARITY);
    port.SetBaudRate(-5); // ignored
    ASSERT_TRUE(GetCommState(port.GetHandle(), &dcb));
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.BaudRate, 9600u);

    // Reads: what is buffered arrives in one piece; a line ends at its terminator.
    pty.Write("$GPGGA,1\r\n$GPVTG,2\r\n");
    const bool abort = false;
    CString line;
    ASSERT_TRUE(port.ReadLine(line, abort, L"\n"));
    EXPECT_EQ(std::wstring(line.GetString()), L"$GPGGA,1\r\n");
    CString rest;
    ASSERT_TRUE(port.ReadAvailable(rest, abort));
    EXPECT_EQ(std::wstring(rest.GetString()), L"$GPVTG,2\r\n");
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close());
}

TEST(PreciseTimer, IdsAndStartRules)
{
    gps::CPreciseTimer a, b;
    EXPECT_EQ(b.GetTimerId(), a.GetTimerId() + 1);
    CMessageWindow wnd;
    wnd.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    EXPECT_EQ(a.Start(nullptr, 100), 0);
    EXPECT_EQ(a.Start(wnd.GetSafeHwnd(), 0), 0);
    EXPECT_EQ(a.Start(wnd.GetSafeHwnd(), 100), a.GetTimerId());
    EXPECT_EQ(a.Start(wnd.GetSafeHwnd(), 500), a.GetTimerId());
    EXPECT_EQ(a.m_nInterval, 100);
    a.Stop();
}

TEST(PreciseTimer, TicksKeepTheirRhythm)
{
    std::vector<std::chrono::steady_clock::time_point> ticks, returns;
    // The worker's own schedule: after each tick, the time it took and the wait planned next
    // (declared before the timer, which stops calling the observer when it is destroyed).
    std::mutex planLock;
    std::vector<std::pair<DWORD, DWORD>> plans;
    gps::CPreciseTimer timer;
    int busyMs = 30;
    CMessageWindow wnd;
    wnd.Create(
        [&](UINT msg, WPARAM w, LPARAM) -> LRESULT
        {
            if (msg == WM_PRECISE_TIMER && static_cast<int>(w) == timer.GetTimerId())
            {
                ticks.push_back(std::chrono::steady_clock::now());
                std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
                returns.push_back(std::chrono::steady_clock::now());
            }
            return 0;
        });
    timer.SetWaitObserver(
        [&](DWORD handlerTime, DWORD wait)
        {
            std::lock_guard<std::mutex> guard(planLock);
            plans.emplace_back(handlerTime, wait);
        });
    auto planned = [&]
    {
        std::lock_guard<std::mutex> guard(planLock);
        return plans;
    };
    ASSERT_NE(timer.Start(wnd.GetSafeHwnd(), 100), 0);
    MainWindow pump; // pumps this thread's queue
    // Generous limits: they only stop a test whose timer never ticks.
    pump.PumpUntil([&] { return ticks.size() >= 3 && planned().size() >= 2; }, 10000);
    ASSERT_GE(ticks.size(), 3u);
    // The handler's time is taken off the next wait, so tick to tick stays at the interval. A
    // loaded machine stretches the gaps, so the schedule itself is checked: each wait is the
    // interval less what the tick took (at least the handler's 30 ms), never less than 1 ms.
    for (const auto& [handlerTime, wait] : planned())
    {
        EXPECT_GE(handlerTime, 29u);
        EXPECT_EQ(wait, handlerTime < 100u ? 100u - handlerTime : 1u);
    }
    // A tick never comes early: each one waits at least the planned wait after the handler of the
    // one before returned. (A loaded machine may hand a tick to the window late, so the gap between
    // two ticks as the window sees them can be shorter than the interval; the worker's schedule
    // can not.)
    const auto expectNoEarlyTick = [&]
    {
        const auto plans = planned();
        for (std::size_t k = 0; k + 1 < ticks.size() && k < plans.size() && k < returns.size(); ++k)
        {
            const double waited =
                std::chrono::duration<double, std::milli>(ticks[k + 1] - returns[k]).count();
            EXPECT_GE(waited + 1.0, static_cast<double>(plans[k].second)) << "tick " << k + 1;
        }
    };
    expectNoEarlyTick();

    // Stop, then start again with another interval on the same worker, while the worker waits
    // for a tick this thread has not taken yet (nothing is pumped for longer than the interval):
    // the new interval holds even though the Start comes before the worker sees the Stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    timer.Stop();
    const std::size_t seen = ticks.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    pump.Pump();
    EXPECT_LE(ticks.size(), seen + 1);
    busyMs = 0;
    ticks.clear();
    {
        std::lock_guard<std::mutex> guard(planLock);
        plans.clear();
    }
    ASSERT_NE(timer.Start(wnd.GetSafeHwnd(), 40), 0);
    returns.clear();
    pump.PumpUntil([&] { return ticks.size() >= 3 && planned().size() >= 2; }, 10000);
    ASSERT_GE(ticks.size(), 3u);
    timer.Stop();
    expectNoEarlyTick();
    // The worker took the new interval.
    for (const auto& [handlerTime, wait] : planned())
        EXPECT_EQ(wait, handlerTime < 40u ? 40u - handlerTime : 1u);
}

TEST(Ack, TimesOutWithoutAnAcknowledgement)
{
    CAck::m_bGotAck = true;
    CAck ack; // a new wait forgets an old acknowledgement
    EXPECT_FALSE(CAck::m_bGotAck);
    ASSERT_TRUE(ack.Create(CAck::IDD));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ack.Wait(150));
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 140.0);
    EXPECT_LT(ms, 1000.0);
    ack.DestroyWindow();
}

namespace
{
class AckingReceiver : public COtherGps
{
public:
    CString GetName() override { return L"Acking"; }
    using CGPSReceiver::WriteAck;
};

// The engine reading an acking receiver on a pseudo-terminal, with a main window for its fixes.
struct AckingEngine
{
    explicit AckingEngine(int port) : pty(port)
    {
        ResetSharedRecords();
        if (pty.Ok() && engine.AddReceiver(receiver))
        {
            receiver->SetupReceiver(port, 0, 0, L"", false);
            engine.SetReceiver(receiver);
            started = engine.Start();
        }
    }
    ~AckingEngine() { engine.Stop(); }

    TempDeviceRoot root;
    Pty pty;
    MainWindow main;
    CGPSEngine engine;
    AckingReceiver* receiver = new AckingReceiver;
    bool started = false;
};
} // namespace

TEST(Ack, AcknowledgementFromTheReceiverEndsTheWait)
{
    AckingEngine run(13);
    ASSERT_TRUE(run.started);
    Pty& pty = run.pty;
    AckingReceiver* receiver = run.receiver;
    // The receiver answers the command after 200 ms, and goes on with its sentences.
    std::thread peer(
        [&]
        {
            pty.ReadFor(200);
            pty.Write("$PASHR,ACK*3D\r\n$GPGSA,A,1,,,,,,,,,,,,,,,*1E\r\n");
        });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(receiver->WriteAck(L"$PASHS,RST\r\n", true, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    peer.join();
}

// A receiver that answers while the command is still being written: the port's queue is full, so
// the write waits until the receiver has read it, and the receiver's acknowledgement arrives and
// is parsed during that wait. The acknowledgement of an earlier command is still noted when the
// new command starts; the wait must forget that one, but not the answer to its own command.
TEST(Ack, AnswerDuringTheWriteIsHeard)
{
    AckingEngine run(14);
    ASSERT_TRUE(run.started);
    Pty& pty = run.pty;
    AckingReceiver* receiver = run.receiver;
    ASSERT_GT(pty.FillPortOutput(), 0u);

    CAck::m_bGotAck = true; // an earlier command's acknowledgement
    std::atomic<bool> sentDuringWrite{false}, drained{false};
    std::thread peer(
        [&]
        {
            // The wait has begun once the old acknowledgement is forgotten; the command is then
            // written (or about to be) and cannot pass the full queue.
            const auto start = std::chrono::steady_clock::now();
            while (CAck::m_bGotAck && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sentDuringWrite = !CAck::m_bGotAck;
            pty.Write("$PASHR,ACK*3D\r\n");
            const auto sent = std::chrono::steady_clock::now();
            while (!CAck::m_bGotAck && std::chrono::steady_clock::now() - sent < std::chrono::seconds(30))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!sentDuringWrite)
                std::this_thread::sleep_for(std::chrono::seconds(1)); // let the old order lose it
            // Now the receiver reads: the queued bytes, then the command.
            drained = pty.ReadUntilEnd("$PASHS,RST\r\n", 60000);
        });
    // A generous limit: the answer is normally noted before the wait begins.
    const bool got = receiver->WriteAck(L"$PASHS,RST\r\n", true, 15000);
    peer.join();
    EXPECT_TRUE(drained) << "the command did not reach the receiver";
    EXPECT_TRUE(sentDuringWrite) << "the old acknowledgement was still noted while the command was written";
    EXPECT_TRUE(got) << "the acknowledgement that came during the write was lost";
}
