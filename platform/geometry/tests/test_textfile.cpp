// The text file: reading lines of every encoding and line end, exact re-seekable positions
// despite the read-ahead, lines longer than the read buffer, and writing.
#include "TestPaths.h"
#include "geometry/CTextFile.h"

#include "core/DevicePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// A fresh device root for each test.
class TextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-geometry-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        setenv("ORVA_ROOT", m_root.c_str(), 1);
        CTextFile::SetASCII();
    }
    void TearDown() override
    {
        CTextFile::SetASCII();
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_root / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name)
    {
        std::ifstream in(m_root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path m_root;
};

// UTF-16LE bytes of text of the basic plane, written out here independently of the code page
// helpers of the core.
std::string Utf16(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
    {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>((c >> 8) & 0xFF);
    }
    return out;
}

enum class Enc
{
    Ansi,
    Utf16,
    Utf8
};

const char* Name(Enc e)
{
    return e == Enc::Ansi ? "ansi" : e == Enc::Utf16 ? "utf16" : "utf8";
}

// The four lines below in one encoding, each followed by the line end (the last one only when
// finalEnd is set).
std::string MakeFile(Enc enc, const std::string& end, bool finalEnd)
{
    const std::vector<std::string> ansi = {"first", "", "Z\xFCrich \xF1 \x80", "last line"};
    const std::vector<std::string> utf8 = {"first", "", "Z\xC3\xBCrich \xC3\xB1 \xE2\x82\xAC", "last line"};
    const std::vector<std::wstring> wide = {L"first", L"", L"Z\u00FCrich \u00F1 \u20AC", L"last line"};
    std::wstring wideEnd(end.begin(), end.end());
    std::string out = enc == Enc::Utf16 ? "\xFF\xFE" : enc == Enc::Utf8 ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < 4; ++i)
    {
        bool last = i == 3;
        if (enc == Enc::Utf16)
            out += Utf16(wide[i] + (last && !finalEnd ? L"" : wideEnd));
        else
            out += (enc == Enc::Ansi ? ansi[i] : utf8[i]) + (last && !finalEnd ? "" : end);
    }
    return out;
}

const std::vector<CString> kLines = {L"first", L"", L"Z\u00FCrich \u00F1 \u20AC", L"last line"};
} // namespace

TEST_F(TextFileTest, ReadsEveryEncodingAndLineEndAndSeeksBackToEachLine)
{
    for (Enc enc : {Enc::Ansi, Enc::Utf16, Enc::Utf8})
        for (const std::string& end : {std::string("\r\n"), std::string("\n"), std::string("\r")})
            for (bool finalEnd : {true, false})
            {
                SCOPED_TRACE(std::string(Name(enc)) + " end=" +
                             (end == "\r\n" ? "CRLF"
                              : end == "\n" ? "LF"
                                            : "CR") +
                             (finalEnd ? " with final end" : " without final end"));
                std::string bytes = MakeFile(enc, end, finalEnd);
                Put("lines.txt", bytes);
                CTextFile file(FALSE, FALSE);
                ASSERT_TRUE(file.Open(L"\\LINES.TXT", 0x4000, nullptr));
                EXPECT_EQ(file.IsUnicode(), enc == Enc::Utf16);

                std::vector<DWORD> positions{file.GetCurrentPosition()};
                CString line;
                for (const CString& expected : kLines)
                {
                    ASSERT_TRUE(file.ReadString(line));
                    EXPECT_EQ(line, expected);
                    positions.push_back(file.GetCurrentPosition());
                }
                EXPECT_FALSE(file.ReadString(line));
                EXPECT_EQ(positions.back(), bytes.size());

                // Back to each line start, last to first, in spite of the read-ahead.
                for (size_t i = kLines.size(); i-- > 0;)
                {
                    ASSERT_NE(file.SeekToPosition(positions[i]), 0);
                    ASSERT_TRUE(file.ReadString(line));
                    EXPECT_EQ(line, kLines[i]) << "line " << i;
                    EXPECT_EQ(file.GetCurrentPosition(), positions[i + 1]);
                }
                file.SeekToBegin();
                ASSERT_TRUE(file.ReadString(line));
                EXPECT_EQ(line, L"first");
                file.Close();
            }
}

TEST_F(TextFileTest, LinesLongerThanTheReadBufferAndALineEndAcrossTwoReads)
{
    // The CR of the first line is the last byte of the first 64 KiB read, its LF the first byte
    // of the next one; it must not give an empty line.
    const std::string first(65535, 'a');
    const std::string second(200000, 'b');
    Put("long.txt", first + "\r\n" + second + "\ntail");
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\long.txt", 0x4000));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), 65535);
    DWORD afterFirst = file.GetCurrentPosition();
    EXPECT_EQ(afterFirst, 65537u);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L'b', 200000));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"tail");
    EXPECT_FALSE(file.ReadString(line));
    ASSERT_NE(file.SeekToPosition(afterFirst), 0);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), 200000);
    file.Close();

    // The same in UTF-16: mark (2 bytes) + 32766 units, so the CR unit ends the first read.
    Put("long16.txt",
        "\xFF\xFE" + Utf16(std::wstring(32766, L'x') + L"\r\n" + std::wstring(100000, L'y') + L"\r\nz"));
    ASSERT_TRUE(file.Open(L"\\long16.txt", 0x4000));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L'x', 32766));
    afterFirst = file.GetCurrentPosition();
    EXPECT_EQ(afterFirst, 2u + 2 * 32768u);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L'y', 100000));
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"z");
    EXPECT_FALSE(file.ReadString(line));
    ASSERT_NE(file.SeekToPosition(afterFirst), 0);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line.GetLength(), 100000);
}

TEST_F(TextFileTest, EmptyFilesPositionsBeyondTheEndAndFailedOpens)
{
    Put("empty.txt", "");
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\empty.txt", 0x4000));
    CString line = L"kept?";
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(file.SeekToPosition(5), 0);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_EQ(file.SeekToPosition(0), 0);

    CFileException error;
    EXPECT_FALSE(file.Open(L"\\missing.txt", 0x4000, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(L"\\..\\outside.txt", 0x1001));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
}

TEST_F(TextFileTest, RawReadsFollowTheLineReading)
{
    Put("mixed.txt", "head\r\nABCDrest\r\n");
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\mixed.txt", 0));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"head");
    char raw[4];
    ASSERT_EQ(file.Read(raw, 4), 4u);
    EXPECT_EQ(std::string(raw, 4), "ABCD");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"rest");
    EXPECT_EQ(file.GetLength(), 16u);
    EXPECT_EQ(file.Read(raw, 4), 0u);
}

TEST_F(TextFileTest, WritingLinesInTextAndPlainMode)
{
    struct Case
    {
        UINT flags;
        std::string expected;
    } cases[] = {
        {0x1001, "one\r\ntwo\nZ\xFCrich ?\r\n"},   // create and write
        {0x5001, "one\r\ntwo\r\nZ\xFCrich ?\r\n"}, // the same in text mode: "\n" becomes CR LF
    };
    for (const Case& c : cases)
    {
        CTextFile file(FALSE, FALSE);
        ASSERT_TRUE(file.Open(L"\\w.txt", c.flags));
        file.WriteString(L"one");
        file.WriteString(L"two\n"); // already ends the line
        file.WriteString(L"Z\u00FCrich \u4E2D");
        file.Close();
        EXPECT_EQ(Get("w.txt"), c.expected) << c.flags;
    }

    // A writer that builds one line from several pieces.
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\wkt.prj", 0x1002));
    for (LPCTSTR piece : {L"GEOGCS[", L"\"GCS_WGS_1984\"", L"]"})
    {
        file.m_bLineEnd = 0;
        file.WriteString(piece);
    }
    file.Close();
    EXPECT_EQ(Get("wkt.prj"), "GEOGCS[\"GCS_WGS_1984\"]");
}

TEST_F(TextFileTest, UnicodeByFlagOrByProgramDefault)
{
    {
        CTextFile file(TRUE, FALSE);
        ASSERT_TRUE(file.Open(L"\\u.txt", 0x1001));
        file.WriteString(L"one");
        file.WriteString(L"\u4E2D\U0001F600");
    }
    EXPECT_EQ(Get("u.txt"),
              "\xFF\xFE" + Utf16(L"one\r\n\u4E2D") + std::string("\x3D\xD8\x00\xDE", 4) + Utf16(L"\r\n"));

    CTextFile::SetUNICODE();
    {
        CTextFile file;
        ASSERT_TRUE(file.Open(L"\\d.txt", 0x1001));
        file.WriteString(L"x");
    }
    EXPECT_EQ(Get("d.txt"), "\xFF\xFE" + Utf16(L"x\r\n"));
    CTextFile::SetASCII();
    {
        CTextFile file;
        ASSERT_TRUE(file.Open(L"\\a.txt", 0x1001));
        file.WriteString(L"x");
    }
    EXPECT_EQ(Get("a.txt"), "x\r\n");

    // Reading them back, whatever the program default.
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\u.txt", 0x4000));
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"one");
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"\u4E2D\U0001F600");
}

TEST_F(TextFileTest, AppendingKeepsTheEncodingOfTheFile)
{
    Put("log.txt", "\xFF\xFE" + Utf16(L"first\r\n"));
    {
        CTextFile file; // the program default is 8-bit, the file is not
        ASSERT_TRUE(file.Open(L"\\log.txt", 0x1000 | 0x2000 | 0x0001));
        file.SeekToEnd();
        file.WriteString(L"second");
    }
    EXPECT_EQ(Get("log.txt"), "\xFF\xFE" + Utf16(L"first\r\nsecond\r\n"));

    // Read-write: write, go back and read, then continue writing at the end.
    CTextFile file(TRUE);
    ASSERT_TRUE(file.Open(L"\\rw.txt", 0x1002));
    file.WriteString(L"alpha");
    file.WriteString(L"beta");
    file.SeekToBegin();
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"alpha");
    file.SeekToEnd();
    file.WriteString(L"gamma");
    ASSERT_NE(file.SeekToPosition(0), 0);
    std::vector<CString> lines;
    while (file.ReadString(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<CString>{L"alpha", L"beta", L"gamma"}));
}

TEST_F(TextFileTest, ByteReadsAndWritesContinueWhereReadingStopped)
{
    Put("rw.txt", "abc\r\ndef\r\nghi\r\n");
    CTextFile file;
    ASSERT_TRUE(file.Open(L"\\rw.txt", 0x0002)); // read-write, existing file
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"abc");
    file.WriteString(L"XYZ"); // replaces the second line, not the end of the read-ahead
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"ghi");
    file.Close();
    EXPECT_EQ(Get("rw.txt"), "abc\r\nXYZ\r\nghi\r\n");

    // A reader that takes the file byte by byte, then returns to a line start.
    ASSERT_TRUE(file.Open(L"\\rw.txt", 0x0020)); // read, others may not write
    std::string bytes;
    char c;
    while (file.Read(&c, 1) == 1)
    {
        bytes += c;
        if (bytes.size() == 5)
        {
            EXPECT_EQ(file.GetCurrentPosition(), 5u);
        }
    }
    EXPECT_EQ(bytes, "abc\r\nXYZ\r\nghi\r\n");
    ASSERT_NE(file.SeekToPosition(5), 0);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, L"XYZ");
    ASSERT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'g');
}

// Real receiver captures (CR LF lines, some with binary bytes): the lines CTextFile gives equal the
// lines cut from the same bytes here, and every position taken leads back to its line.
TEST_F(TextFileTest, RealReceiverCapturesLineByLine)
{
    const std::filesystem::path folder = std::filesystem::path(ORVA_SHARED_TESTDATA) / "nmea";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "no shared test data at " << folder;
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".log")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Independent split at CR LF, LF and CR.
        std::vector<std::string> expected;
        std::string current;
        bool open = false;
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            char c = bytes[i];
            if (c == '\r' || c == '\n')
            {
                expected.push_back(current);
                current.clear();
                open = false;
                if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                    ++i;
                continue;
            }
            current += c;
            open = true;
        }
        if (open)
            expected.push_back(current);
        if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE)
            continue; // not 8-bit text

        Put("capture.log", bytes);
        CTextFile file;
        ASSERT_TRUE(file.Open(L"\\capture.log", 0x4000));
        std::vector<DWORD> starts;
        std::vector<CString> lines;
        CString line;
        for (;;)
        {
            starts.push_back(file.GetCurrentPosition());
            if (!file.ReadString(line))
                break;
            lines.push_back(line);
        }
        ASSERT_EQ(lines.size(), expected.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            ASSERT_EQ(lines[i].GetLength(), static_cast<int>(expected[i].size())) << "line " << i;
            for (int k = 0; k < lines[i].GetLength(); ++k)
            {
                unsigned char b = static_cast<unsigned char>(expected[i][static_cast<size_t>(k)]);
                // Outside 0x80..0x9F, Windows-1252 bytes are the characters of the same number.
                if (b < 0x80 || b > 0x9F)
                {
                    ASSERT_EQ(static_cast<unsigned>(lines[i][k]), b) << "line " << i << " column " << k;
                }
            }
        }
        for (size_t i = lines.size(); i-- > 0;)
        {
            if (i % 7 == 0)
            {
                ASSERT_NE(file.SeekToPosition(starts[i]), 0);
                ASSERT_TRUE(file.ReadString(line));
                ASSERT_EQ(line, lines[i]) << "line " << i;
            }
        }
        ++files;
    }
    EXPECT_GT(files, 0);
}
