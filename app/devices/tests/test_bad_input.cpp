// Hostile instrument input over a pseudo-terminal: random bytes, NUL bytes, lying frames for
// every model and 10 MB without a carriage return: no crash, no hang, bounded carry-over text.
#include "devices/LaserDevice.h"

#include "PtyPeer.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <random>

using namespace devtest;

namespace
{
constexpr int kPort = 45;
constexpr size_t kMaxPending = 160 + 4097;
} // namespace

TEST(LaserBadInput, EveryModelSurvivesLyingAndRandomLines)
{
    PtyPeer peer(kPort);
    ASSERT_TRUE(peer.Ok());
    std::mt19937 random(26);
    const std::vector<std::string> lies = {
        std::string("\0\0\0\r", 4),
        "$PLTIT,HV,1e999,M,nan,D,inf,D,-0,M\r",
        "$PLTIT,HV,,,,,,,,\r",
        "31.\r22.\r",
        "21...5+9999999999999999999999\r",
        "d\r",
        "e12\ra",
        "$PLCI,1,F,2\r",
        "$LA1KA,,,,,,,,,,,,,,\r",
        "SD:999999999999HA:-VA:\r",
        "HAHAHAHAVAVAVASD\r",
        ";;;;\r",
        "<c>\r",
        "$PMDLA,HV,,,,\r",
        "4,4,4,4,5,5,5,5,5\r",
        "4 2147483647 5 -2147483648\r",
    };
    // Model 8 shows each line in a message box: the armed driver closes each at once.
    CTestDriver::Reset();
    CTestDriver::Arm();
    for (int model = 0; model <= 8; ++model)
    {
        SCOPED_TRACE(model);
        CLaserDevice device;
        ASSERT_TRUE(device.Open(model, 4800, kPort, false, L""));
        device.m_SerialPort.SetReadTimeout(20);
        CLaserLineBuffer pending;
        CLaserShot shot;
        // Model 6 spends 1.5 s on every line: it gets a few.
        const size_t count = model == 6 ? 3 : lies.size();
        for (size_t i = 0; i < count; ++i)
        {
            peer.Send(lies[i]);
            for (int reads = 0; reads < 3; ++reads)
                device.ReadMeasurement(pending, shot, nullptr);
            EXPECT_LE(pending.Size(), kMaxPending);
        }
        for (int i = 0; i < (model == 6 ? 2 : 40); ++i)
        {
            std::string noise(1 + random() % 300, '\0');
            for (char& c : noise)
                c = static_cast<char>(random());
            peer.Send(noise);
            device.ReadMeasurement(pending, shot, nullptr);
            EXPECT_LE(pending.Size(), kMaxPending);
        }
        device.Close();
        peer.Take(0);
    }
    CTestDriver::Reset();
}

TEST(LaserBadInput, TenMegabytesWithoutCarriageReturnStayBounded)
{
    PtyPeer peer(kPort);
    ASSERT_TRUE(peer.Ok());
    CLaserDevice device;
    ASSERT_TRUE(device.Open(0, 4800, kPort, false, L""));
    device.m_SerialPort.SetReadTimeout(300);
    const size_t total = 10u << 20;
    std::atomic<bool> written{false};
    std::thread writer(
        [&]
        {
            const std::string block(64 * 1024, 'x');
            for (size_t sent = 0; sent < total; sent += block.size())
                peer.Send(block);
            written = true;
        });
    CLaserLineBuffer pending;
    CLaserShot shot;
    size_t longest = 0;
    // Read until the writer is done and three reads in a row brought nothing new.
    for (int quiet = 0; quiet < 3;)
    {
        const std::string before(pending.Pending());
        if (device.ReadMeasurement(pending, shot, nullptr))
            ADD_FAILURE() << "a line without a carriage return was parsed";
        longest = std::max(longest, pending.Size());
        quiet = written && pending.Pending() == before ? quiet + 1 : 0;
    }
    writer.join();
    EXPECT_LE(longest, kMaxPending);
    device.Close();
}
