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
    EXPECT_EQ(Messages(b),
              (std::vector<std::string>{"$GNGGA,1,2*00\r", "$GNGSA,A,3*11\r", "$GPGSV,1,4*22\r"}));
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
    const struct
    {
        std::string stream;
        std::vector<std::string> messages;
    } cases[] = {
        {"$GPGGA,1,2*00\r\n" + PashrBinary("MBN", 54) + "\n" + OemFrame(28, 8) + "$GPVTG,x,y*00\r\n",
         {"$GPGGA,1,2*00\r", PashrBinary("MBN", 54), OemFrame(28, 8), "$GPVTG,x,y*00\r"}},
        // Lines ended by a line feed alone, and parameter answers whose key may be split.
        {"$GPGGA,1,2*00\n$GPGSA,A,3*11\nPEM:10 SAV:Y\nPER:001.00\r\n$GPVTG,x,y*00\n",
         {"$GPGGA,1,2*00", "$GPGSA,A,3*11", "PEM:10 SAV:Y", "PER:001.00\r", "$GPVTG,x,y*00"}},
    };
    for (const auto& c : cases)
    {
        // Fed one byte at a time, the same messages come out as from one read.
        CBinBuffer whole = FromBytes(c.stream);
        EXPECT_EQ(Messages(whole), c.messages);
        CBinBuffer b;
        std::vector<std::string> got;
        for (char ch : c.stream)
        {
            b.Append(reinterpret_cast<const BYTE*>(&ch), 1);
            for (const std::string& m : Messages(b))
                got.push_back(m);
            b.Resize();
        }
        EXPECT_EQ(got, c.messages);
    }
}

// A line ends at a carriage return, a line feed, or both: receivers differ, and a line lost to
// the wrong guess is a position lost. The carriage return stays in the message; a line feed that
// ends a line alone does not, so that the text ends with one line end either way.
TEST(Framing, LineEnds)
{
    const struct
    {
        std::string stream;
        std::vector<std::string> messages;
        std::string left; // what Resize keeps
    } cases[] = {
        {"$GPGGA,1,2*00\n$GPGSA,A,3*11\n$GPGSV,1", {"$GPGGA,1,2*00", "$GPGSA,A,3*11"}, "$GPGSV,1"},
        // Carriage returns alone: the sentence after each one is kept whole.
        {"$GPGGA,1,2*00\r$GPGSA,A,3*11\r$GPVTG,x,y*00\r",
         {"$GPGGA,1,2*00\r", "$GPGSA,A,3*11\r", "$GPVTG,x,y*00\r"},
         ""},
        {"$GPGGA,1,2*00\r\n$GPGSA,A,3*11\n$GPVTG,x,y*00\r#LOGLISTA,COM1,0;GPGGA*11\n#ECUTOFF,COM1,0;5.0*"
         "22\r\n",
         {"$GPGGA,1,2*00\r", "$GPGSA,A,3*11", "$GPVTG,x,y*00\r", "#LOGLISTA,COM1,0;GPGGA*11",
          "#ECUTOFF,COM1,0;5.0*22\r"},
         ""},
        // A blank line between two sentences is nothing.
        {"$GPGGA,1,2*00\n\n\r\n$GPGSA,A,3*11\n", {"$GPGGA,1,2*00", "$GPGSA,A,3*11"}, ""},
        // Without its line end a sentence is no message yet.
        {"$GPGGA,1,2*00", {}, "$GPGGA,1,2*00"},
        // A sentence with a single field ends at its line end, with no second comma to come.
        {"$PQNV,1\n", {"$PQNV,1"}, ""},
        {"$PQNV,1\r\n$PQNV,2", {"$PQNV,1\r"}, "$PQNV,2"},
    };
    for (const auto& c : cases)
    {
        CBinBuffer b = FromBytes(c.stream);
        EXPECT_EQ(Messages(b), c.messages) << c.stream;
        b.Resize();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), c.left) << c.stream;
    }
    // The text of a line that ended with a line feed alone ends with one line end.
    CBinBuffer b = FromBytes("$GPGGA,1,2*00\n");
    ASSERT_TRUE(b.GetCurrentMessage());
    EXPECT_EQ(std::wstring(b.GetMessage().GetString()), L"$GPGGA,1,2*00\n");
}

// The receiver's answers to the parameter query begin with a key and no "$": each is a message
// of its own, up to its line end, wherever it stands among sentences and noise.
TEST(Framing, ParameterAnswers)
{
    const struct
    {
        std::string stream;
        std::vector<std::string> messages;
        std::wstring tag, second; // of the first message
    } cases[] = {
        {"PEM:10 SAV:Y\r\n", {"PEM:10 SAV:Y\r"}, L"PEM:", L""},
        {"\x01xPMD:01 ALT:+0120.5 PDP:40 HDP:04 VDP:04\r\n$GPGGA,1,2*00\r\n",
         {"PMD:01 ALT:+0120.5 PDP:40 HDP:04 VDP:04\r", "$GPGGA,1,2*00\r"},
         L"PMD:",
         L""},
        {"PER:001.00\nPRTA: A B C, D\n", {"PER:001.00", "PRTA: A B C, D"}, L"PER:", L""},
        {"PRTA: ON  OFF ON\r\n", {"PRTA: ON  OFF ON\r"}, L"PRTA:", L""},
        {"$PQNV,1*00\n", {"$PQNV,1*00"}, L"$PQNV", L"1*00"},
        // A "P" that begins no key is noise; so are lower-case keys.
        {"PEX:1\r\npem:2\r\nP$GPGGA,1,2*00\r\n", {"$GPGGA,1,2*00\r"}, L"$GPGGA", L"1"},
    };
    for (const auto& c : cases)
    {
        CBinBuffer b = FromBytes(c.stream);
        CString tag, second;
        ASSERT_TRUE(b.GetTag(tag, second)) << c.stream;
        EXPECT_EQ(std::wstring(tag.GetString()), c.tag);
        EXPECT_EQ(std::wstring(second.GetString()), c.second);
        b.m_nPos = 0;
        EXPECT_EQ(Messages(b), c.messages) << c.stream;
    }
    // The beginning of a key at the end of a read waits for the rest; noise does not.
    for (const std::string& start : {std::string("P"), std::string("PE"), std::string("PRT")})
    {
        CBinBuffer b = FromBytes("xx" + start);
        EXPECT_FALSE(b.GetCurrentMessage());
        b.Resize();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.GetData()), b.GetLength()), start);
    }
    CBinBuffer noise = FromBytes("xxPEQ");
    EXPECT_FALSE(noise.GetCurrentMessage());
    noise.Resize();
    EXPECT_EQ(noise.GetLength(), 0);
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
