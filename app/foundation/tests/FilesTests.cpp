/*
 * Exercises the ini file class, the compound-file storage class and the reader of a compound
 * file's directory against real files, each test working in a folder it gets from MakeTestFolder.
 * Device paths pass through Host so that standard streams and libgsf can open the same file, which
 * lets a test prepare its input and check the outcome without relying on the class it tests. The
 * storage tests write with one library and read with the other, in both directions. The directory
 * tests load a libgsf sample into CompoundBytes, change single fields at offsets found from the
 * header, and feed the bytes to the reader through a callback. Files are closed before the other
 * side opens them, and that order matters.
 */
#include "TestRoot.h"

#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "foundation/CIniFile.h"
#include "foundation/CStorageFile.h"
#include "foundation/CompoundDirectory.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Standard streams and libgsf take host paths, while the classes under test take device paths with
// backslashes; helpers here convert at the last moment.
std::filesystem::path Host(const CString& path)
{
    std::filesystem::path host;
    DevicePath::ToHost(path, host);
    return host;
}

// Binary mode keeps each \r\n as given. The stream is a temporary, so the file is flushed and
// closed by the time this returns and can be opened at once.
void WriteText(const CString& path, const std::string& text)
{
    std::ofstream(Host(path), std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string and no failure of its own, so a comparison
// with expected text is what reveals it.
std::string ReadText(const CString& path)
{
    std::ifstream in(Host(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST(IniFile, ReadsMergesAndWritesBackInOrder)
{
    const CString dir = MakeTestFolder(L"ini");
    const CString path = dir + L"\\a.ini";
    // Covers the parsing rules in one text: section A comes twice, "k=a=b" has a second equals
    // sign, one line has none, and a section has an empty name with a key below it.
    WriteText(path, "[A]\r\nx=1\r\n[B]\r\nx=2\r\n[A]\r\ny=3\r\nk=a=b\r\nnoequals\r\n[]\r\nlost=1\r\n");
    CIniFile ini(path, false);
    ASSERT_TRUE(ini.Read());
    // The second [A] joins the first, and [] is not counted, which leaves A and B.
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_EQ(ini.GetString(L"A", L"k", L"-"), CString(L"a=b"));
    EXPECT_EQ(ini.GetString(L"B", L"x", L"-"), CString(L"2"));
    EXPECT_EQ(ini.GetString(L"a", L"x", L"-"), CString(L"-")); // names are case-sensitive
    ASSERT_TRUE(ini.Write());
    // Keys from the later [A] follow those of the first one, the value of k keeps everything after
    // the first equals sign, and an empty line closes each section. The line without an equals
    // sign and the nameless section with its key are gone from the output.
    EXPECT_EQ(ReadText(path), "[A]\r\nx=1\r\ny=3\r\nk=a=b\r\n\r\n[B]\r\nx=2\r\n\r\n");
}

TEST(IniFile, TypedValuesAndLookups)
{
    CIniFile ini(L"\\ini\\typed.ini", false);
    // The last argument says whether a missing section or key may be created. With false the call
    // fails and leaves no empty section behind, as the count of 0 shows.
    EXPECT_FALSE(ini.SetString(L"S", L"k", L"v", false));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    // An empty section or key name is refused even when creation is allowed.
    EXPECT_FALSE(ini.SetString(L"", L"k", L"v", true));
    EXPECT_FALSE(ini.SetString(L"S", L"", L"v", true));
    EXPECT_TRUE(ini.SetString(L"Header", L"a", L" b", true));
    EXPECT_TRUE(ini.SetString(L"HEADER", L"a", L"c", true));
    // "Header" and "HEADER" are two sections, because names that differ in case are different
    // names.
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_TRUE(ini.SetDouble(L"S", L"d", 2.5, true));
    // Doubles are stored as text with nine decimals; a very large value such as 1e20 switches to
    // the exponent form, as checked below.
    EXPECT_EQ(ini.GetString(L"S", L"d", L""), CString(L"2.500000000"));
    ini.SetDouble(L"S", L"big", 1e20, true);
    EXPECT_EQ(ini.GetString(L"S", L"big", L""), CString(L"1.000000000E+20"));
    ini.SetString(L"S", L"n", L"12abc", true);
    ini.SetString(L"S", L"bad", L"abc", true);
    // Leading digits are enough for a number: "12abc" reads as 12. Text with no digits in front,
    // like a missing key, gives the caller's default.
    EXPECT_EQ(ini.GetInt(L"S", L"n", -1), 12);
    EXPECT_EQ(ini.GetInt(L"S", L"bad", -1), -1);
    EXPECT_EQ(ini.GetInt(L"S", L"missing", -1), -1);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"d", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"bad", 7.5), 7.5);
    ini.SetInt(L"S", L"i", -42, true);
    EXPECT_EQ(ini.GetString(L"S", L"i", L""), CString(L"-42"));
    // A section index of -1 is accepted and answered with -1, so the result of FindSection can go
    // straight into FindKey without a check between them.
    EXPECT_EQ(ini.FindKey(-1, L"d"), -1);
    EXPECT_EQ(ini.FindSection(L"nothing"), -1);
}

TEST(IniFile, MissingAndEmptyFiles)
{
    const CString dir = MakeTestFolder(L"ini2");
    CIniFile missing(dir + L"\\none.ini", false);
    // A missing file makes Read fail, whereas a file of zero bytes is a valid one with no
    // sections; callers can tell the two apart.
    EXPECT_FALSE(missing.Read());
    WriteText(dir + L"\\empty.ini", "");
    CIniFile empty(dir + L"\\empty.ini", false);
    EXPECT_TRUE(empty.Read());
    EXPECT_EQ(empty.GetSectionCount(), 0);
    // A file in a folder that does not exist cannot be written; the caller is told.
    CIniFile nowhere(dir + L"\\no\\such.ini", false);
    nowhere.SetString(L"S", L"k", L"v", true);
    EXPECT_FALSE(nowhere.Write());
}

TEST(IniFile, ACrashBeforeTheReplaceLeavesTheOldFileWhole)
{
    const CString dir = MakeTestFolder(L"ini3");
    const CString path = dir + L"\\views.ini";
    const std::string old = "[HEADER]\r\nVERSION=1\r\n\r\n";
    WriteText(path, old);
    CIniFile ini(path, false);
    ASSERT_TRUE(ini.Read());
    for (int i = 0; i < 200; ++i)
        ini.SetInt(L"HEADER", CString(L"K") + CString(std::to_wstring(i)), i, true);
    // The "crash" comes when the new file is written in full but has not replaced the old one.
    static std::string seenTemp;
    // The hook gets the path of the finished temporary file, and returning false makes Write stop
    // there. The lambda captures nothing, so it hands the text out through a static string.
    CIniFile::SetBeforeReplaceHook(
        [](const CString& temp)
        {
            seenTemp = ReadText(temp);
            return false;
        });
    EXPECT_FALSE(ini.Write());
    // The hook belongs to the class, not to this object, so leaving it set would also stop the
    // writes of later tests.
    CIniFile::SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(ReadText(path), old);
    // K199 is the last key added, so finding it shows that the temporary file was complete before
    // the stop.
    EXPECT_NE(seenTemp.find("K199=199"), std::string::npos);
    // The next write goes through and replaces it.
    EXPECT_TRUE(ini.Write());
    // A new object reads the file from disk, so the values checked are the saved ones and not
    // those still held by ini.
    CIniFile again(path, false);
    ASSERT_TRUE(again.Read());
    EXPECT_EQ(again.GetInt(L"HEADER", L"K199", -1), 199);
    EXPECT_EQ(again.GetInt(L"HEADER", L"VERSION", -1), 1);
}

// A read error part way (a card that fails) is not taken for the end of the file: the settings
// read so far are not the file's, and they are never written over it.
TEST(IniFile, AFileThatDidNotReadWholeIsNotWrittenOver)
{
    const CString dir = MakeTestFolder(L"ini-partial");
    const CString path = dir + L"\\settings.ini";
    std::string text = "[HEADER]\r\nVERSION=1\r\n[KEYS]\r\n";
    // The keys make the text more than 20,000 bytes long, so that reading it takes more than one
    // read and the second can fail.
    for (int i = 0; i < 2000; ++i)
        text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    WriteText(path, text);
    CIniFile ini(path, false);
    {
        // A read after the file's start fails.
        FileFaults::Scope armed(Host(path));
        // The first read succeeds and delivers the start of the file; the second one reports an
        // error.
        FileFaults::FailNth(FileFaults::Op::Read, 2);
        EXPECT_FALSE(ini.Read());
        // Proves that the planned fault was really met, so the failed Read has no other cause. The
        // block then ends the fault scope before Write is tried.
        EXPECT_EQ(FileFaults::Counted().failed, 1u);
    }
    // Changing a value after the failed read does not lift the refusal: Write still returns false
    // and the file keeps all its keys.
    ini.SetInt(L"HEADER", L"VERSION", 2, true);
    EXPECT_FALSE(ini.Write());
    EXPECT_EQ(ReadText(path), text);
}

TEST(IniFile, UnicodeFilesRoundTrip)
{
    const CString dir = MakeTestFolder(L"ini4");
    const CString path = dir + L"\\theme.thm";
    CIniFile out(path, true);
    out.SetString(L"HEADER", L"DESCRIPTION", L"Caf\u00E9 \u4E2D", true);
    ASSERT_TRUE(out.Write());
    const std::string bytes = ReadText(path);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)); // UTF-16LE with its mark
    // The file is opened with false although it was written with true: on reading, the mark at the
    // start of the file decides the encoding, not the flag.
    CIniFile in(path, false);
    ASSERT_TRUE(in.Read());
    EXPECT_EQ(in.GetString(L"HEADER", L"DESCRIPTION", L""), CString(L"Caf\u00E9 \u4E2D"));
}

// A large file is read and written back in time linear in its keys: 100,000 keys in seconds of
// processor time even under the sanitizers (a search of every key for each new one took minutes);
// processor time, not the clock, so that a busy machine does not fail it. A repeated key later
// in the file still replaces the earlier value in its place.
TEST(IniFile, AHundredThousandKeysAreReadAndWrittenInSeconds)
{
    const CString dir = MakeTestFolder(L"ini5");
    const CString path = dir + L"\\big.ini";
    constexpr int kKeys = 100000;
    std::string text = "[S]\r\n";
    for (int i = 0; i < kKeys; ++i)
        text += "K" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    // [S] is opened again after [T] with a second K5. That must change the value in place, without
    // a third section and without moving any key.
    text += "[T]\r\nonly=1\r\n[S]\r\nK5=again\r\n";
    WriteText(path, text);
    // The measured span takes in two reads, one change and one write of the whole file.
    const std::clock_t start = std::clock();
    CIniFile ini(path, false);
    ASSERT_TRUE(ini.Read());
    // With creation off this succeeds only if the key is found, so it also tests the lookup of the
    // last key.
    ASSERT_TRUE(ini.SetString(L"S", L"K99999", L"last", false));
    ASSERT_TRUE(ini.Write());
    CIniFile back(path, false);
    ASSERT_TRUE(back.Read());
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 30.0) << "processor seconds";
    EXPECT_EQ(back.GetSectionCount(), 2);
    EXPECT_EQ(back.GetString(L"S", L"K5", L""), CString(L"again"));
    EXPECT_EQ(back.GetInt(L"S", L"K77777", -1), 77777 * 7);
    EXPECT_EQ(back.GetString(L"S", L"K99999", L""), CString(L"last"));
    // Keys were written from K0 upwards, so a key's index equals its number; a repeated K5 that
    // was appended or moved would break this.
    EXPECT_EQ(back.FindKey(back.FindSection(L"S"), L"K12345"), 12345);
    EXPECT_EQ(back.FindSection(L"T"), 1);
    const std::string written = ReadText(path);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with these lines.
    EXPECT_EQ(written.rfind("[S]\r\nK0=0\r\nK1=7\r\nK2=14\r\nK3=21\r\n", 0), 0u);
    // K5 stands between K4 (4 * 7 = 28) and K6 (6 * 7 = 42) with its later value.
    EXPECT_NE(written.find("K4=28\r\nK5=again\r\nK6=42\r\n"), std::string::npos);
}

namespace
{
// Reads a stream of a compound file with libgsf directly (the reader independent of ours).
std::string GsfReadStream(const std::filesystem::path& file, const std::vector<std::string>& path)
{
    GError* err = nullptr;
    GsfInput* in = gsf_input_stdio_new(file.c_str(), &err);
    if (!in)
        return "<no file>";
    GsfInfile* ole = gsf_infile_msole_new(in, &err);
    g_object_unref(in);
    if (!ole)
        return "<not a compound file>";
    GsfInput* cur = GSF_INPUT(ole);
    // The loop gives up its reference to cur at each step, the first included. The extra reference
    // taken here keeps ole valid until its own release at the end.
    g_object_ref(cur);
    for (const std::string& name : path)
    {
        GsfInput* next = gsf_infile_child_by_name(GSF_INFILE(cur), name.c_str());
        g_object_unref(cur);
        // The parent has been released already, so only ole is left to free. The returned text
        // names the missing element, which makes a failed comparison explain itself.
        if (!next)
        {
            g_object_unref(ole);
            return "<missing " + name + ">";
        }
        cur = next;
    }
    std::string data(static_cast<size_t>(gsf_input_size(cur)), '\0');
    if (!data.empty())
        gsf_input_read(cur, data.size(), reinterpret_cast<guint8*>(data.data()));
    g_object_unref(cur);
    g_object_unref(ole);
    return data;
}

// Writes a compound file with libgsf directly: stream "0" in the root and "Inner/Deeper/data".
void GsfWriteSample(const std::filesystem::path& file)
{
    GError* err = nullptr;
    GsfOutput* out = gsf_output_stdio_new(file.c_str(), &err);
    // A fatal assertion returns from the function it stands in, which is why this helper returns
    // void. The calling test still goes on after it.
    ASSERT_NE(out, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(out);
    // The last argument chooses the kind of child: FALSE makes a stream, TRUE a storage that can
    // hold further children.
    GsfOutput* s0 = gsf_outfile_new_child(ole, "0", FALSE);
    gsf_output_write(s0, 5, reinterpret_cast<const guint8*>("hello"));
    gsf_output_close(s0);
    g_object_unref(s0);
    GsfOutput* inner = gsf_outfile_new_child(ole, "Inner", TRUE);
    GsfOutput* deeper = gsf_outfile_new_child(GSF_OUTFILE(inner), "Deeper", TRUE);
    GsfOutput* data = gsf_outfile_new_child(GSF_OUTFILE(deeper), "data", FALSE);
    std::string big(5000, 'z'); // beyond the small-block limit of 4096 bytes
    gsf_output_write(data, big.size(), reinterpret_cast<const guint8*>(big.data()));
    gsf_output_close(data);
    g_object_unref(data);
    // Children are closed before the storage that holds them and the root last, because libgsf
    // completes the compound file when the root is closed.
    gsf_output_close(deeper);
    g_object_unref(deeper);
    gsf_output_close(inner);
    g_object_unref(inner);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(out);
}

// Rewinds first, so the result does not depend on earlier reads, and leaves the position at the
// end. A caller that wants to overwrite from the start has to seek back itself.
std::string ReadAll(CStorageStreamFile& f)
{
    std::string s(static_cast<size_t>(f.GetLength()), '\0');
    f.SeekToBegin();
    EXPECT_EQ(f.Read(s.data(), static_cast<UINT>(s.size())), s.size());
    return s;
}
} // namespace

TEST(StorageFile, AFileWrittenHereIsReadByLibgsfItself)
{
    const CString dir = MakeTestFolder(L"stg");
    const CString path = dir + L"\\layer.li";
    {
        CStorageFile stg;
        ASSERT_TRUE(stg.Create(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE));
        CStorageStreamFile s;
        // Opening does not create: the stream has to be made with CreateStream first.
        EXPECT_FALSE(stg.OpenStream(L"1", s, STGM_READWRITE));
        ASSERT_TRUE(stg.CreateStream(L"1", s, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        s.Write("field one", 9);
        s.Close();
        ASSERT_TRUE(stg.CreateStream(L"2", s, STGM_READWRITE));
        std::string big(10000, 'q');
        s.Write(big.data(), static_cast<UINT>(big.size()));
        s.Close();
        // An entry's name field holds 64 bytes, that is 31 UTF-16 characters and a closing zero,
        // so 32 characters are one too many.
        EXPECT_FALSE(stg.CreateStream(CString(L'n', 32), s, STGM_READWRITE)); // name too long
        EXPECT_TRUE(stg.Close());
    }
    EXPECT_EQ(GsfReadStream(Host(path), {"1"}), "field one");
    EXPECT_EQ(GsfReadStream(Host(path), {"2"}), std::string(10000, 'q'));

    // Opened again read-write, one stream changed and one deleted: the rest survives.
    CStorageFile stg;
    ASSERT_TRUE(stg.Open(path, 0x12));
    CStorageStreamFile s;
    ASSERT_TRUE(stg.OpenStream(L"1", s, STGM_READWRITE));
    EXPECT_EQ(ReadAll(s), "field one");
    // ReadAll left the position at the end; without this seek the five bytes would not land on the
    // old text.
    s.SeekToBegin();
    s.Write("FIELD", 5);
    s.Close();
    EXPECT_TRUE(stg.DeleteElement(L"2"));
    EXPECT_FALSE(stg.DeleteElement(L"2"));
    EXPECT_TRUE(stg.Close());
    // Writing 5 bytes into a stream of 9 does not shorten it, so " one" is still there after
    // "FIELD".
    EXPECT_EQ(GsfReadStream(Host(path), {"1"}), "FIELD one");
    EXPECT_EQ(GsfReadStream(Host(path), {"2"}), "<missing 2>");
}

TEST(StorageFile, AFileWrittenByLibgsfIsReadHereWithItsStorages)
{
    const CString dir = MakeTestFolder(L"stg2");
    const CString path = dir + L"\\pack.xpk";
    GsfWriteSample(Host(path));
    CStorageFile stg;
    ASSERT_TRUE(stg.Open(path, STGM_READ));
    EXPECT_TRUE(stg.IsOpen());
    // Kept to check at the end that closing the nested storages leads back to this same root
    // object.
    const auto* root = stg.GetCurrentStorage();
    EXPECT_FALSE(stg.CloseStorage()); // the root stays
    EXPECT_EQ(stg.GetStorageDepth(), 1);
    CStorageStreamFile s;
    ASSERT_TRUE(stg.OpenStream(L"0", s, STGM_READ));
    EXPECT_EQ(ReadAll(s), "hello");
    // The exception is thrown as a pointer and must be freed with Delete. The inner handler does
    // that and then throws an int, which is what the macro waits for.
    EXPECT_THROW(
        try { s.Write("x", 1); } catch (CFileException* e) {
            e->Delete();
            throw 1;
        },
        int);
    s.Close();
    EXPECT_FALSE(stg.OpenStorage(L"0", STGM_READ)); // a stream is no storage
    // The element is called "Inner": storage names are found without regard to case, unlike the
    // names in ini files.
    ASSERT_TRUE(stg.OpenStorage(L"inner", STGM_READ));
    ASSERT_TRUE(stg.OpenStorage(L"Deeper", STGM_READ));
    // The root counts as the first level, then Inner and Deeper.
    EXPECT_EQ(stg.GetStorageDepth(), 3);
    ASSERT_TRUE(stg.OpenStream(L"data", s, STGM_READ));
    EXPECT_EQ(ReadAll(s), std::string(5000, 'z'));
    s.Close();
    stg.CloseAllStorages();
    EXPECT_EQ(stg.GetStorageDepth(), 1);
    EXPECT_EQ(stg.GetCurrentStorage(), root);
    EXPECT_FALSE(stg.DeleteElement(L"0")); // opened read-only
    stg.Close();
    EXPECT_FALSE(stg.IsOpen());
    stg.Close(); // closing a closed file does nothing
}

TEST(StorageFile, FilesThatAreNoCompoundFilesAreRefused)
{
    const CString dir = MakeTestFolder(L"stg3");
    WriteText(dir + L"\\text.li", "this is not a compound file at all, just text bytes........");
    WriteText(dir + L"\\empty.li", "");
    // A compound-file signature followed by garbage.
    WriteText(dir + L"\\broken.li",
              std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\xFF'));
    CStorageFile stg;
    // One object tries all four names in turn, so a refused file must also leave it closed and
    // ready for the next Open.
    for (const wchar_t* name : {L"\\text.li", L"\\empty.li", L"\\broken.li", L"\\missing.li"})
    {
        EXPECT_FALSE(stg.Open(dir + name, STGM_READ));
        EXPECT_FALSE(stg.IsOpen());
    }
    // Create does not replace an existing file unless told to.
    EXPECT_FALSE(stg.Create(dir + L"\\text.li", STGM_READWRITE));
    // The old text is still there, so the refused Create did not empty the file before giving up.
    EXPECT_EQ(ReadText(dir + L"\\text.li").substr(0, 4), "this");
}

namespace
{
// A compound file in memory, with the places in it that the cases below change: the header's
// fields, a directory entry by name and the allocation-table entry of the directory's sector.
struct CompoundBytes
{
    std::vector<unsigned char> bytes;
    std::uint64_t claimedLength = 0; // 0: the buffer's length; longer reads zeros past the buffer

    // Reads four bytes, lowest first: FE FF FF FF gives 0xFFFFFFFE. The top byte is widened to
    // unsigned before the shift, since a value of 0x80 or more would not fit a signed int. The
    // caller keeps at + 3 inside the buffer.
    std::uint32_t Get32(size_t at) const
    {
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    }
    void Put32(size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
    // The 512-byte header comes before sector 0, hence the + 1: sector 0 starts at 512 and sector
    // 3 at 2048.
    size_t Sector(std::uint32_t n) const { return (static_cast<size_t>(n) + 1) * 512; }
    // The directory's sectors in chain order (the file is small: one allocation-table sector).
    std::vector<std::uint32_t> DirectorySectors() const
    {
        // Starts at the sector named at 0x30 and follows the allocation table, whose own sector is
        // named at 0x4C. One table sector has 512 / 4 = 128 entries, so a number of 128 or more,
        // the end mark included, stops the walk. The limit of 16 stops a chain that loops.
        std::vector<std::uint32_t> chain;
        for (std::uint32_t n = Get32(0x30); n < 128 && chain.size() < 16;
             n = Get32(Sector(Get32(0x4C)) + 4 * n))
            chain.push_back(n);
        return chain;
    }
    // Four entries of 128 bytes fit in a sector: id 5 lies in the second sector of the chain, 128
    // bytes in. The place is found in the current bytes, so it has to be asked for before the
    // directory's chain is damaged.
    size_t Entry(const char* name) const
    {
        return Sector(DirectorySectors()[Id(name) / 4]) + 128 * (Id(name) % 4);
    }
    // Compares plain ASCII names with the UTF-16 text of each entry, case included. The closing
    // zero must match too, so a name is not taken for the start of a longer one. An unknown name
    // records a failure and gives 0, the root's id.
    std::uint32_t Id(const char* name) const
    {
        const std::vector<std::uint32_t> chain = DirectorySectors();
        for (std::uint32_t id = 0; id < 4 * chain.size(); ++id)
        {
            const size_t at = Sector(chain[id / 4]) + 128 * (id % 4);
            size_t i = 0;
            while (name[i] && bytes[at + 2 * i] == static_cast<unsigned char>(name[i]) &&
                   bytes[at + 2 * i + 1] == 0)
                ++i;
            if (!name[i] && bytes[at + 2 * i] == 0 && bytes[at + 2 * i + 1] == 0)
                return id;
        }
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    // The offset of the table entry that says which sector follows the directory's first one. With
    // 0 at 0x4C and 2 at 0x30 it is 512 + 4 * 2 = 520.
    size_t DirectoryFatEntry() const { return Sector(Get32(0x4C)) + 4 * Get32(0x30); }

    bool Read(CCompoundDirectory& directory) const
    {
        return directory.Read(
            [this](std::uint64_t offset, void* buffer, size_t count)
            {
                // A range that passes the end fails as a whole and is not shortened. Between the
                // buffer's end and a larger claimed length the bytes read as zero, so a huge file
                // costs no memory.
                if (offset + count > Length())
                    return false;
                auto* out = static_cast<unsigned char*>(buffer);
                for (size_t i = 0; i < count; ++i)
                    out[i] = offset + i < bytes.size() ? bytes[offset + i] : 0;
                return true;
            },
            Length());
    }
    std::uint64_t Length() const { return claimedLength ? claimedLength : bytes.size(); }
};

CompoundBytes GsfSampleBytes()
{
    const CString dir = MakeTestFolder(L"cdir");
    GsfWriteSample(Host(dir + L"\\sample.stg"));
    std::ifstream in(Host(dir + L"\\sample.stg"), std::ios::binary);
    CompoundBytes c;
    c.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return c;
}

std::vector<std::wstring> ChildNames(const CCompoundDirectory& d, std::uint32_t id)
{
    std::vector<std::wstring> names;
    for (std::uint32_t k : d.Children(id))
        names.push_back(d.Entries()[k].name);
    return names;
}
} // namespace

// The directory of a file libgsf wrote (512-byte sectors, version 3), read on its own: the tree,
// the names and the sizes as they were written.
TEST(CompoundDirectory, ReadsTheTreeAndSizesLibgsfWrote)
{
    const CompoundBytes sample = GsfSampleBytes();
    ASSERT_GT(sample.bytes.size(), 1024u);
    CCompoundDirectory d;
    ASSERT_TRUE(sample.Read(d));
    EXPECT_EQ(d.MajorVersion(), 3);
    EXPECT_EQ(d.SectorSize(), 512u);
    // Id 0 is the root. The shorter name comes first, which is the order compound files use for
    // siblings.
    EXPECT_EQ(ChildNames(d, 0), (std::vector<std::wstring>{L"0", L"Inner"}));
    const std::uint32_t stream = sample.Id("0"), inner = sample.Id("Inner"), deeper = sample.Id("Deeper"),
                        data = sample.Id("data");
    EXPECT_EQ(d.Entries()[stream].kind, CCompoundDirectory::KindStream);
    EXPECT_EQ(d.Entries()[stream].size, 5u);
    EXPECT_EQ(d.Entries()[inner].kind, CCompoundDirectory::KindStorage);
    EXPECT_EQ(ChildNames(d, inner), std::vector<std::wstring>{L"Deeper"});
    EXPECT_EQ(ChildNames(d, deeper), std::vector<std::wstring>{L"data"});
    EXPECT_EQ(d.Entries()[data].size, 5000u);
    EXPECT_TRUE(d.Children(data).empty());
    // The streams' bytes: a small one from the mini stream, a larger one from its own sectors,
    // read on and read again from a point before.
    CCompoundDirectory::Cursor cursor;
    std::string hello(5, '\0');
    ASSERT_TRUE(d.ReadStream(stream, 0, hello.data(), 5, cursor));
    EXPECT_EQ(hello, "hello");
    std::string z(5000, '\0');
    CCompoundDirectory::Cursor onward;
    // One cursor serves three reads: from the start, onward from 3000, and back to 100. The buffer
    // began as zeros, so a gap or a wrong byte would show in the comparison.
    ASSERT_TRUE(d.ReadStream(data, 0, z.data(), 3000, onward));
    ASSERT_TRUE(d.ReadStream(data, 3000, z.data() + 3000, 2000, onward));
    ASSERT_TRUE(d.ReadStream(data, 100, z.data(), 700, onward));
    EXPECT_EQ(z, std::string(5000, 'z'));
    // 4999 + 2 is one byte more than the 5000 there are, and the read is refused rather than cut
    // to one byte.
    EXPECT_FALSE(d.ReadStream(data, 4999, z.data(), 2, onward)); // past its end
    EXPECT_FALSE(d.ReadStream(inner, 0, z.data(), 1, onward));   // a storage has no bytes
    // An id far beyond the entries gives an empty list instead of an access outside the table.
    EXPECT_TRUE(d.Children(0xFFFFFFF0u).empty());
}

// Damaged directories: each is refused or read sensibly, never a crash or an endless walk.
TEST(CompoundDirectory, DamagedFilesAreRefusedWithoutLoopingOrReadingOutside)
{
    const CompoundBytes sample = GsfSampleBytes();
    struct Case
    {
        const char* what;
        std::function<void(CompoundBytes&)> damage;
        // Whether the directory is still expected to be read. Where it is not, the reader must
        // also be left without entries.
        bool reads;
    };
    const std::vector<Case> cases = {
        {"the high half of a version 3 size (not part of it)",
         [](CompoundBytes& c) { c.Put32(c.Entry("data") + 0x7C, 0x00000001); }, true},
        {"an element of unknown kind (left out)", [](CompoundBytes& c) { c.bytes[c.Entry("0") + 0x42] = 7; },
         true},
        {"a name length past the entry's name field",
         [](CompoundBytes& c)
         {
             c.bytes[c.Entry("0") + 0x40] = 0xFF;
             c.bytes[c.Entry("0") + 0x41] = 0xFF;
         },
         true},
        {"a DIFAT chain that loops on itself past a huge FAT count",
         [](CompoundBytes& c)
         {
             // One more sector, a DIFAT sector whose next is itself, in a file claimed to be 8 GiB
             // long (zeros past the buffer).
             c.bytes.resize((c.bytes.size() + 511) / 512 * 512 + 512, 0xFF);
             // Sector n starts at (n + 1) * 512, so the last block of the buffer is sector size /
             // 512 - 2. With 3072 bytes it starts at 2560 and is sector 4.
             const std::uint32_t self = static_cast<std::uint32_t>(c.bytes.size() / 512 - 2);
             // The last four bytes of a DIFAT sector name the next one, here itself. Its other
             // entries keep the 0xFF filler, which marks them as unused.
             c.Put32(c.bytes.size() - 4, self);
             c.claimedLength = 8ull << 30;
             c.Put32(0x2C, 0xFFFFFFFFu);
             c.Put32(0x44, self);
         },
         true},
        {"a stream's chain cut short (its bytes unreadable, the directory read)",
         [](CompoundBytes& c)
         { c.Put32(c.Sector(c.Get32(0x4C)) + 4 * c.Get32(c.Entry("data") + 0x74), 0xFFFFFFFEu); },
         true},
        {"a stream's chain running past the file",
         [](CompoundBytes& c)
         { c.Put32(c.Sector(c.Get32(0x4C)) + 4 * c.Get32(c.Entry("data") + 0x74), 0x00FFFFFFu); },
         true},
        {"the directory's chain loops on itself",
         [](CompoundBytes& c) { c.Put32(c.DirectoryFatEntry(), c.Get32(0x30)); }, false},
        {"the directory's chain runs past the file",
         [](CompoundBytes& c) { c.Put32(c.DirectoryFatEntry(), 0x00FFFFFFu); }, false},
        {"the first directory sector past the file", [](CompoundBytes& c) { c.Put32(0x30, 0x7FFFFFFFu); },
         false},
        {"the allocation table's sector past the file", [](CompoundBytes& c) { c.Put32(0x4C, 0x00FFFFFFu); },
         false},
        {"no allocation table", [](CompoundBytes& c) { c.Put32(0x2C, 0); }, false},
        {"a sibling that is its own sibling",
         [](CompoundBytes& c) { c.Put32(c.Entry("Inner") + 0x44, c.Id("Inner")); }, false},
        {"a child past the directory", [](CompoundBytes& c) { c.Put32(c.Entry("Deeper") + 0x4C, 9999); },
         false},
        {"two storages sharing an element",
         [](CompoundBytes& c) { c.Put32(c.Entry("Deeper") + 0x4C, c.Id("0")); }, false},
        {"a storage that holds its parent",
         [](CompoundBytes& c) { c.Put32(c.Entry("Deeper") + 0x4C, c.Id("Inner")); }, false},
        {"no root entry first", [](CompoundBytes& c) { c.bytes[c.Sector(c.Get32(0x30)) + 0x42] = 1; }, false},
        {"cut after the header", [](CompoundBytes& c) { c.bytes.resize(512); }, false},
        {"512-byte sectors in version 4", [](CompoundBytes& c) { c.bytes[0x1A] = 4; }, false},
        {"4096-byte sectors in version 3", [](CompoundBytes& c) { c.bytes[0x1E] = 12; }, false},
        {"another byte order", [](CompoundBytes& c) { c.bytes[0x1C] = 0xFF; }, false},
        {"no signature", [](CompoundBytes& c) { c.bytes[0] = 0; }, false},
    };
    for (const Case& k : cases)
    {
        // Each case damages its own copy, so the damage does not add up from one case to the next.
        CompoundBytes c = sample;
        k.damage(c);
        CCompoundDirectory d;
        EXPECT_EQ(c.Read(d), k.reads) << k.what;
        if (k.reads)
        {
            const std::uint32_t data = sample.Id("data");
            ASSERT_GT(d.Entries().size(), data) << k.what;
            EXPECT_EQ(d.Entries()[data].size, 5000u) << k.what;
            std::string bytes(5000, '\0');
            CCompoundDirectory::Cursor cursor;
            // Taken from the description: the cases whose text contains "stream's chain" expect
            // the bytes to be unreadable. Rewording those descriptions changes what is tested.
            const bool chainIntact = std::string(k.what).find("stream's chain") == std::string::npos;
            EXPECT_EQ(d.ReadStream(data, 0, bytes.data(), bytes.size(), cursor), chainIntact) << k.what;
        }
        else
            EXPECT_TRUE(d.Entries().empty()) << k.what;
    }
    // The table above checks only that such a file is read; here the element of unknown kind must
    // also be missing from the root's children.
    CompoundBytes unknown = sample;
    unknown.bytes[unknown.Entry("0") + 0x42] = 7;
    CCompoundDirectory d;
    ASSERT_TRUE(unknown.Read(d));
    EXPECT_EQ(ChildNames(d, 0), std::vector<std::wstring>{L"Inner"});

    // Bytes of the header and the directory changed at random: whatever is read holds together.
    std::mt19937 random(98);
    const size_t directory = sample.Sector(sample.Get32(0x30));
    for (int round = 0; round < 3000; ++round)
    {
        CompoundBytes c = sample;
        // One to four bytes are changed in each round.
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
        {
            // About half of the changes hit the 512 bytes of the header, the others the first
            // sector of the directory.
            const size_t at = random() % 2 ? random() % 0x200 : directory + random() % 512;
            c.bytes[at] = static_cast<unsigned char>(random());
        }
        CCompoundDirectory r;
        // Refusing the damaged bytes is a right answer too; the checks below apply to what was
        // accepted.
        if (!c.Read(r))
            continue;
        for (std::uint32_t id = 0; id < r.Entries().size(); ++id)
            for (std::uint32_t k : r.Children(id))
            {
                // Fatal, because the lines below use k as an index into the entries.
                ASSERT_LT(k, r.Entries().size());
                EXPECT_TRUE(r.Entries()[k].kind == CCompoundDirectory::KindStorage ||
                            r.Entries()[k].kind == CCompoundDirectory::KindStream);
                // A changed size field can claim gigabytes; streams over 1 MiB are skipped so that
                // the buffer stays small.
                if (r.Entries()[k].kind == CCompoundDirectory::KindStream &&
                    r.Entries()[k].size <= (1u << 20))
                {
                    std::vector<unsigned char> bytes(static_cast<size_t>(r.Entries()[k].size));
                    CCompoundDirectory::Cursor cursor;
                    // Read or refused are both right for damaged bytes; the sanitizer watches the reads.
                    static_cast<void>(r.ReadStream(k, 0, bytes.data(), bytes.size(), cursor));
                }
            }
    }
}
