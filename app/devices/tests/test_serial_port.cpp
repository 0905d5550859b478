// The serial port over a pseudo-terminal: configuration, writes, and the read family with their
// waits measured against the time-outs they are given.
#include "devices/SerialPort.h"

#include "PtyPeer.h"

#include "core/Time.h"

#include <gtest/gtest.h>

using namespace devtest;

namespace
{
// The peer and the port must use the same number for their two ends to meet. It is also the number
// in the name COM41: below.
constexpr int kSerialTestPort = 41;

class SerialPortTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion, because without the pseudo-terminal none of the port calls would have a
        // device to reach.
        ASSERT_TRUE(m_peer.Ok());
        m_port.SetPort(kSerialTestPort);
    }
    void TearDown() override { m_port.Close(); }

    // The peer is declared before the port, so it is created first and destroyed last, and the
    // port never outlives the other end of its line.
    PtyPeer m_peer{kSerialTestPort};
    CSerialPort m_port;
};
} // namespace

TEST_F(SerialPortTest, DefaultsOpenFourThousandEightHundredBaudEightDataBitsTwoStopBits)
{
    ASSERT_TRUE(m_port.Open());
    EXPECT_EQ(m_port.GetPortName(), CString(L"COM41:"));
    // The settings are read from the terminal itself, not asked back from the port, so they show
    // what Open really applied.
    const termios t = m_peer.SlaveSettings();
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(m_port.Open()) << "a second Open of an open port succeeds";
    EXPECT_TRUE(m_port.Close());
    EXPECT_FALSE(m_port.Close()) << "closing a closed port fails";
    // The name exists only while the port is open.
    EXPECT_TRUE(m_port.GetPortName().IsEmpty());
}

TEST_F(SerialPortTest, SettingsAreStoredAndApplied)
{
    m_port.SetBaudRate(9600);
    // A rate of zero is ignored and the 9600 stays.
    m_port.SetBaudRate(0);
    EXPECT_EQ(m_port.GetBaudRate(), 9600);
    // Time-outs below 10 ms are raised to 10.
    m_port.SetReadTimeout(5);
    EXPECT_EQ(m_port.GetReadTimeout(), 10u);
    // Choosing even parity also switches the port to 7 data bits; the test never sets them itself.
    m_port.SetParity(EVENPARITY);
    EXPECT_EQ(m_port.GetDataBits(), 7);
    ASSERT_TRUE(m_port.Open());
    DCB dcb{};
    ASSERT_TRUE(GetCommState(m_port.GetHandle(), &dcb));
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.fParity, 1u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fOutX, 0u);
    // A Linux pseudo-terminal always reports 8 data bits without parity in its terminal settings,
    // so the device-control block the port holds is what shows the 7E setting here.
    EXPECT_EQ(dcb.Parity, EVENPARITY);
    EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);

    // The value 7 turns on all three kinds of flow control together: DTR, RTS and XON/XOFF in both
    // directions.
    m_port.SetHandshake(7);
    // On an open port a changed setting is only stored until ApplySettings passes it to the
    // device.
    ASSERT_TRUE(m_port.ApplySettings());
    ASSERT_TRUE(GetCommState(m_port.GetHandle(), &dcb));
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fOutX, 1u);
    EXPECT_EQ(dcb.fInX, 1u);
    // 17 and 19 are the usual XON and XOFF control characters.
    EXPECT_EQ(dcb.XonChar, 17);
    EXPECT_EQ(dcb.XoffChar, 19);
    EXPECT_EQ(dcb.XonLim, 128);
    EXPECT_EQ(dcb.XoffLim, 10);
}

TEST_F(SerialPortTest, WritesGoOutByteForByteUpToTheLimit)
{
    EXPECT_FALSE(m_port.WriteString(L"x")) << "closed port";
    ASSERT_TRUE(m_port.Open());
    EXPECT_TRUE(m_port.WriteString(CString(L'a', 512)));
    EXPECT_EQ(m_peer.TakeAtLeast(512).size(), 512u);
    // One character over the limit of 512 refuses the whole string; the next line checks that not
    // even a part of it was sent.
    EXPECT_FALSE(m_port.WriteString(CString(L'a', 513)));
    EXPECT_EQ(m_peer.Take().size(), 0u);
    // A character outside ASCII goes out as its single code-page byte, not as its character count
    // of some other encoding.
    EXPECT_TRUE(m_port.WriteString(L"\u00e9\u00b0"));
    EXPECT_EQ(m_peer.TakeAtLeast(2), std::string("\xe9\xb0"));
    EXPECT_TRUE(m_port.WriteByte(static_cast<signed char>(0xFF)));
    // The zero in the middle shows that the length given decides how much is sent, not the end of
    // a string.
    const char buffer[3] = {1, 0, 2};
    EXPECT_TRUE(m_port.Write(buffer, 3));
    CByteArray bytes;
    bytes.Add(0x41);
    bytes.Add(0x00);
    EXPECT_TRUE(m_port.WriteBytes(bytes));
    // The three writes arrive in order: 1 + 3 + 2 = 6 bytes. The length is given because the text
    // contains zero bytes and would otherwise end at the first one.
    EXPECT_EQ(m_peer.TakeAtLeast(6), std::string("\xff\x01\x00\x02\x41\x00", 6));
}

TEST_F(SerialPortTest, ReadAvailableStopsAtZeroByteAndHonoursAbort)
{
    ASSERT_TRUE(m_port.Open());
    m_port.SetReadTimeout(300);
    // The explicit length sends the zero byte and the c behind it as well.
    m_peer.Send(std::string("ab\0c", 4));
    CString text;
    EXPECT_TRUE(m_port.ReadAvailable(text, nullptr));
    EXPECT_EQ(text, CString(L"ab"));

    bool abort = true;
    m_peer.Send("xyz");
    auto start = Clock::now();
    // The flag is already set when the read begins, so the call fails and empties the text left
    // from the read before.
    EXPECT_FALSE(m_port.ReadAvailable(text, &abort));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_LT(MsSince(start), 300 + 2000) << "no wait beyond the read time-out";

    // The aborted read took nothing: all three bytes are still there.
    CByteArray bytes;
    EXPECT_TRUE(m_port.ReadBytes(bytes, nullptr));
    // Three bytes are x, y and z. The c sent behind the zero byte would make it four, so the first
    // read did not leave it for later.
    EXPECT_EQ(bytes.GetSize(), 3);
}

struct TimedRead
{
    const char* name;
    DWORD readTimeout;
    double minMs, maxMs; // the wait the read must take, with room for a loaded machine
};

TEST_F(SerialPortTest, SilentReadsWaitTheirTimeOut)
{
    ASSERT_TRUE(m_port.Open());
    // The lower limit is 20 ms under the time-out, to allow for clock granularity. The upper one
    // is wide because a busy machine may wake the reader late.
    const TimedRead cases[] = {
        {"ReadAvailable first byte", 300, 280, 1500},
        {"Read paced", 300, 280, 1500},
        {"ReadUntilAny", 300, 280, 1500},
        {"ReadFirstByte idle", 300, 280, 1500},
    };
    for (const TimedRead& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_port.SetReadTimeout(c.readTimeout);
        const auto start = Clock::now();
        CString text;
        // The name selects the call, so a new row needs its own branch here. A name that is not
        // listed falls through to ReadFirstByte.
        if (std::string(c.name) == "ReadAvailable first byte")
            EXPECT_FALSE(m_port.ReadAvailable(text, nullptr));
        else if (std::string(c.name) == "Read paced")
        {
            char buffer[8];
            // Starting at 99 shows that a failed read still sets the count to 0.
            DWORD count = 99;
            EXPECT_FALSE(m_port.Read(buffer, sizeof buffer, count, nullptr));
            EXPECT_EQ(count, 0u);
        }
        else if (std::string(c.name) == "ReadUntilAny")
            EXPECT_FALSE(m_port.ReadUntilAny(text, nullptr, L";"));
        else
            EXPECT_EQ(m_port.ReadFirstByte(0, c.readTimeout), 0);
        // ReadFirstByte gets its time-out as an argument and the others use the one set on the
        // port, so the same limits fit all four.
        const double waited = MsSince(start);
        EXPECT_GE(waited, c.minMs);
        EXPECT_LE(waited, c.maxMs);
    }
}

TEST_F(SerialPortTest, ReadFirstByteGivesTheFirstByteSigned)
{
    ASSERT_TRUE(m_port.Open());
    m_peer.Send("\xff\x41");
    // The byte 0xFF comes back as -1 because the result is signed. A caller must not take a
    // negative result for an error.
    EXPECT_EQ(m_port.ReadFirstByte(0, 500), -1);
    // Then the stop byte ends the drain; other bytes keep it going until silence. The idle time-out
    // is long so that only a drain not ended by the stop byte takes that long.
    m_peer.Send("AB#CD");
    const auto start = Clock::now();
    // The A is returned, the B is dropped while draining, and the # ends the drain without being
    // left for the next read.
    EXPECT_EQ(m_port.ReadFirstByte('#', 3000), 'A');
    EXPECT_LT(MsSince(start), 3000) << "the stop byte ended the wait before the idle time-out";
    CString rest;
    EXPECT_TRUE(m_port.ReadAvailable(rest, nullptr));
    EXPECT_EQ(rest, CString(L"CD")) << "the bytes after the stop byte are left unread";
}

TEST_F(SerialPortTest, ReadUntilMarkerFindsMarkerAndTerminator)
{
    ASSERT_TRUE(m_port.Open());
    m_port.SetReadTimeout(300);
    CString text;
    m_peer.Send("xx$Gabc\rtail");
    EXPECT_TRUE(m_port.ReadUntilMarker(text, nullptr, L"\r", L"$G", L""));
    // The text keeps everything received, including what came before the marker and after the
    // terminator.
    EXPECT_EQ(text, CString(L"xx$Gabc\rtail"));

    m_peer.Send("$Gsilent");
    auto start = Clock::now();
    // The marker alone is enough for success, but without the terminator the call goes on waiting
    // well past the 300 ms read time-out.
    EXPECT_TRUE(m_port.ReadUntilMarker(text, nullptr, L"\r", L"$G", L""));
    const double waited = MsSince(start);
    EXPECT_GE(waited, 790);
    EXPECT_LE(waited, 3000);

    m_peer.Send("no marker\r");
    // A terminator without the marker is a failure, yet the text received so far is still handed
    // back.
    EXPECT_FALSE(m_port.ReadUntilMarker(text, nullptr, L"\r", L"$G", L""));
    EXPECT_EQ(text, CString(L"no marker\r"));
}

TEST_F(SerialPortTest, ReadUntilAnyEndsOnTerminatorOrZeroByte)
{
    ASSERT_TRUE(m_port.Open());
    m_port.SetReadTimeout(300);
    CString text;
    m_peer.Send("12;34");
    EXPECT_TRUE(m_port.ReadUntilAny(text, nullptr, L";"));
    EXPECT_EQ(text, CString(L"12;"));
    // The first read stopped behind the semicolon, so "34" is still waiting. Left there, it would
    // come out in front of "56".
    m_port.PurgeInput();
    // The literal is split because "\078" in one piece would be read as the octal escape \07
    // followed by 8. The length of 5 covers the zero byte.
    m_peer.Send(std::string("56\0"
                            "78",
                            5));
    // A zero byte ends the read successfully without a terminator and does not become part of the
    // text.
    EXPECT_TRUE(m_port.ReadUntilAny(text, nullptr, L";"));
    EXPECT_EQ(text, CString(L"56"));
    bool abort = true;
    EXPECT_FALSE(m_port.ReadUntilAny(text, &abort, L";"));
}

TEST_F(SerialPortTest, WaitForByteDropsOthers)
{
    ASSERT_TRUE(m_port.Open());
    m_peer.Send("abcZ");
    EXPECT_TRUE(m_port.WaitForByte('Z', 1000));
    const auto start = Clock::now();
    // The first wait used up the Z as well as the letters before it, so this one finds nothing and
    // has to last its full 200 ms, less a little for the clock.
    EXPECT_FALSE(m_port.WaitForByte('Z', 200));
    EXPECT_GE(MsSince(start), 190);
}

TEST(SerialTick, WrapAtTwoToTheThirtyOneDoesNotRunBackwards)
{
    // The function remembers the previous raw value between calls, so the order of the calls in
    // this test matters.
    const DWORD before = SerialTickFromRaw(0x7FFFFF00u);
    const DWORD after = SerialTickFromRaw(0x00000010u);
    EXPECT_EQ(before, 0x7FFFFF00u);
    // The raw counter fell from 0x7FFFFF00 to 0x10, so 0x7FFFFFFF is added. The two results are
    // then 0x10F, or 271 ms, apart, as on a counter that had simply run on.
    EXPECT_EQ(after, 0x10u + 0x7FFFFFFFu);
    EXPECT_GT(after, before);
    // A jump of more than an hour is not taken for a wrap.
    SerialTickFromRaw(0x50000000u);
    // Going from 0x50000000 to 0x10 by a wrap would take about nine days, so it is treated as a
    // fresh start. The amount added for the earlier wrap is gone as well.
    EXPECT_EQ(SerialTickFromRaw(0x00000010u), 0x10u);
    // A counter that runs on above 2^31 is brought back below it.
    SerialTickFromRaw(0x10u);
    // The result is 0x101, a little above the 0x10 before it.
    EXPECT_EQ(SerialTickFromRaw(0x80000100u), 0x80000100u - 0x7FFFFFFFu);
    // The real tick count replaces the made-up value as the previous one, so later users of the
    // function in the same process do not start from it.
    SerialTickFromRaw(GetTickCount());
}
