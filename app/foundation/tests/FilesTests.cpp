#include "TestRoot.h"

#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "foundation/CIniFile.h"
#include "foundation/CStorageFile.h"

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
#include <sstream>
#include <string>

namespace
{
std::filesystem::path Host(const CString& path)
{
    std::filesystem::path host;
    DevicePath::ToHost(path, host);
    return host;
}

void WriteText(const CString& path, const std::string& text)
{
    std::ofstream(Host(path), std::ios::binary) << text;
}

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
    WriteText(path, "[A]\r\nx=1\r\n[B]\r\nx=2\r\n[A]\r\ny=3\r\nk=a=b\r\nnoequals\r\n[]\r\nlost=1\r\n");
    CIniFile ini(path, false);
    ASSERT_TRUE(ini.Read());
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_EQ(ini.GetString(L"A", L"k", L"-"), CString(L"a=b"));
    EXPECT_EQ(ini.GetString(L"B", L"x", L"-"), CString(L"2"));
    EXPECT_EQ(ini.GetString(L"a", L"x", L"-"), CString(L"-")); // names are case-sensitive
    ASSERT_TRUE(ini.Write());
    EXPECT_EQ(ReadText(path), "[A]\r\nx=1\r\ny=3\r\nk=a=b\r\n\r\n[B]\r\nx=2\r\n\r\n");
}

TEST(IniFile, TypedValuesAndLookups)
{
    CIniFile ini(L"\\ini\\typed.ini", false);
    EXPECT_FALSE(ini.SetString(L"S", L"k", L"v", false));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    EXPECT_FALSE(ini.SetString(L"", L"k", L"v", true));
    EXPECT_FALSE(ini.SetString(L"S", L"", L"v", true));
    EXPECT_TRUE(ini.SetString(L"Header", L"a", L" b", true));
    EXPECT_TRUE(ini.SetString(L"HEADER", L"a", L"c", true));
    EXPECT_EQ(ini.GetSectionCount(), 2);
    EXPECT_TRUE(ini.SetDouble(L"S", L"d", 2.5, true));
    EXPECT_EQ(ini.GetString(L"S", L"d", L""), CString(L"2.500000000"));
    ini.SetDouble(L"S", L"big", 1e20, true);
    EXPECT_EQ(ini.GetString(L"S", L"big", L""), CString(L"1.000000000E+20"));
    ini.SetString(L"S", L"n", L"12abc", true);
    ini.SetString(L"S", L"bad", L"abc", true);
    EXPECT_EQ(ini.GetInt(L"S", L"n", -1), 12);
    EXPECT_EQ(ini.GetInt(L"S", L"bad", -1), -1);
    EXPECT_EQ(ini.GetInt(L"S", L"missing", -1), -1);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"d", 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.GetDouble(L"S", L"bad", 7.5), 7.5);
    ini.SetInt(L"S", L"i", -42, true);
    EXPECT_EQ(ini.GetString(L"S", L"i", L""), CString(L"-42"));
    EXPECT_EQ(ini.FindKey(-1, L"d"), -1);
    EXPECT_EQ(ini.FindSection(L"nothing"), -1);
}

TEST(IniFile, MissingAndEmptyFiles)
{
    const CString dir = MakeTestFolder(L"ini2");
    CIniFile missing(dir + L"\\none.ini", false);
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
    CIniFile::SetBeforeReplaceHook(
        [](const CString& temp)
        {
            seenTemp = ReadText(temp);
            return false;
        });
    EXPECT_FALSE(ini.Write());
    CIniFile::SetBeforeReplaceHook(nullptr);
    EXPECT_EQ(ReadText(path), old);
    EXPECT_NE(seenTemp.find("K199=199"), std::string::npos);
    // The next write goes through and replaces it.
    EXPECT_TRUE(ini.Write());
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
    for (int i = 0; i < 2000; ++i)
        text += "K" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    WriteText(path, text);
    CIniFile ini(path, false);
    {
        // A read after the file's start fails.
        FileFaults::Scope armed(Host(path));
        FileFaults::FailNth(FileFaults::Op::Read, 2);
        EXPECT_FALSE(ini.Read());
        EXPECT_EQ(FileFaults::Counted().failed, 1u);
    }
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
    text += "[T]\r\nonly=1\r\n[S]\r\nK5=again\r\n";
    WriteText(path, text);
    const std::clock_t start = std::clock();
    CIniFile ini(path, false);
    ASSERT_TRUE(ini.Read());
    ASSERT_TRUE(ini.SetString(L"S", L"K99999", L"last", false));
    ASSERT_TRUE(ini.Write());
    CIniFile back(path, false);
    ASSERT_TRUE(back.Read());
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 30.0) << "processor seconds";
    EXPECT_EQ(back.GetSectionCount(), 2);
    EXPECT_EQ(back.GetString(L"S", L"K5", L""), CString(L"again"));
    EXPECT_EQ(back.GetInt(L"S", L"K77777", -1), 77777 * 7);
    EXPECT_EQ(back.GetString(L"S", L"K99999", L""), CString(L"last"));
    EXPECT_EQ(back.FindKey(back.FindSection(L"S"), L"K12345"), 12345);
    EXPECT_EQ(back.FindSection(L"T"), 1);
    const std::string written = ReadText(path);
    EXPECT_EQ(written.rfind("[S]\r\nK0=0\r\nK1=7\r\nK2=14\r\nK3=21\r\n", 0), 0u);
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
    g_object_ref(cur);
    for (const std::string& name : path)
    {
        GsfInput* next = gsf_infile_child_by_name(GSF_INFILE(cur), name.c_str());
        g_object_unref(cur);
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
    ASSERT_NE(out, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(out);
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
    gsf_output_close(deeper);
    g_object_unref(deeper);
    gsf_output_close(inner);
    g_object_unref(inner);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(out);
}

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
        EXPECT_FALSE(stg.OpenStream(L"1", s, STGM_READWRITE));
        ASSERT_TRUE(stg.CreateStream(L"1", s, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        s.Write("field one", 9);
        s.Close();
        ASSERT_TRUE(stg.CreateStream(L"2", s, STGM_READWRITE));
        std::string big(10000, 'q');
        s.Write(big.data(), static_cast<UINT>(big.size()));
        s.Close();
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
    s.SeekToBegin();
    s.Write("FIELD", 5);
    s.Close();
    EXPECT_TRUE(stg.DeleteElement(L"2"));
    EXPECT_FALSE(stg.DeleteElement(L"2"));
    EXPECT_TRUE(stg.Close());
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
    const auto* root = stg.GetCurrentStorage();
    EXPECT_FALSE(stg.CloseStorage()); // the root stays
    EXPECT_EQ(stg.GetStorageDepth(), 1);
    CStorageStreamFile s;
    ASSERT_TRUE(stg.OpenStream(L"0", s, STGM_READ));
    EXPECT_EQ(ReadAll(s), "hello");
    EXPECT_THROW(
        try { s.Write("x", 1); } catch (CFileException* e) {
            e->Delete();
            throw 1;
        },
        int);
    s.Close();
    EXPECT_FALSE(stg.OpenStorage(L"0", STGM_READ)); // a stream is no storage
    ASSERT_TRUE(stg.OpenStorage(L"inner", STGM_READ));
    ASSERT_TRUE(stg.OpenStorage(L"Deeper", STGM_READ));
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
    for (const wchar_t* name : {L"\\text.li", L"\\empty.li", L"\\broken.li", L"\\missing.li"})
    {
        EXPECT_FALSE(stg.Open(dir + name, STGM_READ));
        EXPECT_FALSE(stg.IsOpen());
    }
    // Create does not replace an existing file unless told to.
    EXPECT_FALSE(stg.Create(dir + L"\\text.li", STGM_READWRITE));
    EXPECT_EQ(ReadText(dir + L"\\text.li").substr(0, 4), "this");
}
