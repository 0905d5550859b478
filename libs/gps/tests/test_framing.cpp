// The framing buffer: text sentences, "#" logs, "$" binary messages of fixed length and OEM
// binary frames cut from a byte stream, with incomplete messages kept for the next read.
#include "gps/CBinBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
CBinBuffer FromBytes(const std::string& s)
{
    return CBinBuffer(reinterpret_cast<const BYTE*>(s.data()), static_cast<int>(s.size()));
}

// Every complete message of the buffer, as raw bytes.
std::vector<std::string> Messages(CBinBuffer& b)
{
    std::vector<std::string> out;
    for (bool have = b.GetCurrentMessage(); have; have = b.Next())
    {
        int n = 0;
        const BYTE* p = b.GetMessageBin(n);
        out.emplace_back(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
    }
    return out;
}

std::string PashrBinary(const char* type, int total)
{
    std::string m = std::string("$PASHR,") + type + ",";
    while (static_cast<int>(m.size()) < total)
        m.push_back(static_cast<char>(0x0D)); // carriage returns inside must not end the message
    return m;
}

std::string OemFrame(int headerLength, int messageLength)
{
    std::string f(static_cast<std::size_t>(headerLength + messageLength + 4), '\x01');
    f[0] = '\xAA';
    f[1] = '\x44';
    f[2] = '\x12';
    f[3] = static_cast<char>(headerLength);
    f[8] = static_cast<char>(messageLength & 0xFF);
    f[9] = static_cast<char>(messageLength >> 8);
    return f;
}
} // namespace

TEST(Framing, TextSentencesAndGarbage)
{
    CBinBuffer b = FromBytes("xx\x01garbage$GPGGA,1,2*00\r\n$GPGSA,A,3*11\r\n$GPGSV,1,1");
    EXPECT_EQ(Messages(b), (std::vector<std::string>{"$GPGGA,1,2*00\r", "$GPGSA,A,3*11\r"}));
    // The incomplete sentence stays, at the front, after Resize.
    b.Resize();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), "$GPGSV,1,1");
    EXPECT_EQ(b.m_nPos, 0);
    const std::string rest = ",4*22\r\n";
    b.Append(reinterpret_cast<const BYTE*>(rest.data()), static_cast<int>(rest.size()));
    ASSERT_TRUE(b.GetCurrentMessage());
    EXPECT_EQ(std::wstring(b.GetMessage().GetString()), L"$GPGSV,1,1,4*22\r\n");
}

TEST(Framing, ADollarSignBeforeADollarSignIsSkipped)
{
    CBinBuffer b = FromBytes("$$GNGGA,1,2*00\r\n$$$GNGSA,A,3*11\r\n$GPGSV,1,4*22\r\n$");
    EXPECT_EQ(Messages(b), (std::vector<std::string>{"$GNGGA,1,2*00\r", "$GNGSA,A,3*11\r", "$GPGSV,1,4*22\r"}));
    // The second "$" may come with the next read.
    const std::string rest = "$GNVTG,0,T*33\r\n";
    b.Resize();
    b.Append(reinterpret_cast<const BYTE*>(rest.data()), static_cast<int>(rest.size()));
    EXPECT_EQ(Messages(b), (std::vector<std::string>{"$GNVTG,0,T*33\r"}));
}

TEST(Framing, SentenceWaitsForItsCarriageReturn)
{
    CBinBuffer b = FromBytes("$GPGGA,123519,4807.038,N");
    EXPECT_FALSE(b.GetCurrentMessage());
    EXPECT_FALSE(b.HasMessage());
}

TEST(Framing, BinaryLengths)
{
    struct Case
    {
        std::string bytes;
        int expected; // message length, 0 = incomplete
    } cases[] = {
        {PashrBinary("MBN", 54), 54},
        {PashrBinary("MBN", 53), 0},
        {PashrBinary("mca", 49), 49},
        {PashrBinary("PBN", 68), 68},
        {PashrBinary("PBN", 67), 0},
        {PashrBinary("SAL", 82), 82},
        {PashrBinary("SNV", 144), 144},
        {PashrBinary("SNV", 143), 0},
        // "$BIN" blocks 95 and 96 have fixed lengths; any other block ends at its carriage return.
        {std::string("$BIN_") + std::string(135, '\r'), 140},
        {std::string("$BIN`") + std::string(306, 'x'), 0},
        {std::string("$BINa12\r\n"), 8},
        // OEM frames: header length + message length + 4.
        {OemFrame(28, 100), 132},
        {OemFrame(28, 100).substr(0, 131), 0},
        {OemFrame(28, 0).substr(0, 27), 0},
    };
    for (const Case& c : cases)
    {
        CBinBuffer b = FromBytes(c.bytes);
        const bool have = b.GetCurrentMessage();
        EXPECT_EQ(have, c.expected > 0) << c.bytes.substr(0, 12);
        EXPECT_EQ(b.m_nMsgLen, c.expected) << c.bytes.substr(0, 12);
    }
}

TEST(Framing, HashLogsEndBeforeTheNextLog)
{
    CBinBuffer b = FromBytes("#LOGLISTA,COM1;1,GPGGA*11#RXCONFIGA,COM1,0;x*22\r\n");
    EXPECT_EQ(Messages(b),
              (std::vector<std::string>{"#LOGLISTA,COM1;1,GPGGA*11", "#RXCONFIGA,COM1,0;x*22\r"}));
}

TEST(Framing, MixedStreamSplitAcrossReads)
{
    const std::string stream =
        "$GPGGA,1,2*00\r\n" + PashrBinary("MBN", 54) + "\n" + OemFrame(28, 8) + "$GPVTG,x,y*00\r\n";
    // Fed one byte at a time, the same messages come out as from one read.
    CBinBuffer whole = FromBytes(stream);
    const std::vector<std::string> expected = Messages(whole);
    ASSERT_EQ(expected.size(), 4u);
    CBinBuffer b;
    std::vector<std::string> got;
    for (char c : stream)
    {
        b.Append(reinterpret_cast<const BYTE*>(&c), 1);
        for (const std::string& m : Messages(b))
            got.push_back(m);
        b.Resize();
    }
    EXPECT_EQ(got, expected);
}

TEST(Framing, TextConversionAndMid)
{
    const std::string bytes = std::string("$PX,\x80\xE9,a\0b\r\n", 13);
    CBinBuffer b = FromBytes(bytes);
    ASSERT_TRUE(b.GetCurrentMessage());
    // Windows-1252 text, stopping at the zero byte, with a line feed appended.
    EXPECT_EQ(std::wstring(b.GetMessage().GetString()), std::wstring(L"$PX,\u20AC\u00E9,a\n"));
    EXPECT_EQ(std::wstring(b.Mid(1, 2).GetString()), L"PX\n");
    EXPECT_EQ(std::wstring(b.Mid(100, 2).GetString()), L"");
    EXPECT_EQ(std::wstring(b.Mid(10, 0).GetString()), L"\r\n\n");
    EXPECT_EQ(b.Find('$', 0), 0);
    EXPECT_EQ(b.Find('$', 1), -1);
    EXPECT_EQ(b.Find('$', 99), -1);
    CString tag, second;
    ASSERT_TRUE(b.GetTag(tag, second));
    EXPECT_EQ(std::wstring(tag.GetString()), L"$PX");
    EXPECT_EQ(std::wstring(second.GetString()), L"\u20AC\u00E9");
}

TEST(Framing, SetAndClear)
{
    CBinBuffer b;
    EXPECT_FALSE(b.Set(nullptr, 5, 0));
    const BYTE x[3] = {1, 2, 3};
    EXPECT_FALSE(b.Set(x, 0, 0));
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_TRUE(b.Set(x, 3, 3));
    int n = 0;
    EXPECT_EQ(b.GetMessageBin(n), b.GetData());
    EXPECT_EQ(n, 3);
    CBinBuffer c;
    c += b;
    c += c;
    EXPECT_EQ(c.GetLength(), 6);
    c.Clear();
    EXPECT_EQ(c.GetMessageBin(n), nullptr);
    std::unique_ptr<CString> empty(c.GetMessageAsPtr());
    EXPECT_EQ(std::wstring(empty->GetString()), L"");
}
