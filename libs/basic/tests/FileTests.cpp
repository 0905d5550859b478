// Files, dBASE tables and encrypted scripts, written and read by scripts.
#include "BasicTestUtil.h"

#include "basic/CBlowFish.h"
#include "basic/CTextFile.h"
#include "core/Registry.h"

#include <array>
#include <cstring>
#include <cstdio>
#include <memory>

using namespace basictest;

namespace
{
// Appending one character at a time keeps zero bytes, where a text made from a C string would end
// at the first.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s += static_cast<char>(c);
    return s;
}

std::string RunTool(const std::string& command)
{
    std::string out;
    // The deleter closes the pipe on every way out; a unique_ptr does not call it for a null
    // pointer, so a failed popen just returns the empty text.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 512> buf;
    while (std::fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    return out;
}
} // namespace

TEST(Files, TextFilesInUtf16AndAscii)
{
    // The default is a static setting shared by the tests in this process, so it is set here and
    // not taken from whatever ran before.
    CTextFile::SetTextDefault(0);
    Shown shown = RunScript("open \"u.txt\" for output text as 1\nn = writeline(1, \"x\")\nclose 1\n"
                            "open \"u.txt\" for input text as 2\n");
    // Without an encoding argument writeline gave UTF-16: the mark FF FE, then 'x', CR and LF at
    // two bytes each, low byte first, 8 bytes in all.
    EXPECT_EQ(ReadFile("u.txt"), Bytes({0xFF, 0xFE, 'x', 0, 0x0D, 0, 0x0A, 0}));
    ASSERT_EQ(shown.errors.size(), 1u); // UTF-16 is refused while the default is ASCII
    EXPECT_EQ(Narrow(shown.errors[0]), "File does not exist");

    shown = RunScript(
        "open \"u2.txt\" for output text as 1\nn = writeline(1, \"x\", \"UTF16\")\nclose 1\n"
        "open \"u2.txt\" for input text as 1\na = readline(1)\nb = readline(1)\nprint len(a)\nprint len(b)\n"
        "print iseof(1)\nclose 1\n");
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(Narrow(shown.output), "3\n0\n1\n"); // "x" + CR LF, then the empty text
    CTextFile::SetTextDefault(0);

    WriteFile("a.txt", "a\r\nb");
    shown =
        RunScript("open \"a.txt\" for input text as 3\nx = readline(3)\ny = readline(3)\nz = readline(3)\n"
                  "print left(x, 1); len(x)\nprint left(y, 1); len(y)\nprint len(z)\n");
    // The file ends right after "b", yet y is 3 long like x: readline gives both with two
    // characters after the letter. Past the end, z is empty.
    EXPECT_EQ(Narrow(shown.output), "a3\nb3\n0\n");
}

TEST(Files, WritelineSplitsAndChunksLines)
{
    // An existing empty file opens for appending text: ASCII while that is the default.
    CTextFile::SetTextDefault(0);
    WriteFile("w.txt", "");
    Shown shown = RunScript("open \"w.txt\" for append text as 1\nn = writeline(1, \"first\")\nclose 1\n"
                            "open \"w.txt\" for input text as 2\nprint readline(2)\nclose 2\n");
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(ReadFile("w.txt"), "first\r\n");
    // readline keeps the CR LF of the line and print adds its own line feed, hence two line ends.
    EXPECT_EQ(Narrow(shown.output), "first\r\n\n");
    // A one-byte file is still refused for text while the default is ASCII.
    WriteFile("w.txt", "s");
    shown = RunScript("open \"w.txt\" for append text as 1\n");
    ASSERT_EQ(shown.errors.size(), 1u);
    CTextFile::SetTextDefault(0);
    WriteFile("w.txt", "s\r\n");
    // The empty text writes nothing, not even a line end. The 300 characters go out as one line
    // with a single CR LF.
    shown = RunScript("open \"w.txt\" for append text as 1\nn = writeline(1, \"a\" + \"\\n\" + \"b\")\n"
                      "n = writeline(1, \"\")\nn = writeline(1, repeat(\"z\", 300))\nclose 1\n");
    EXPECT_TRUE(shown.errors.empty());
    // Appending keeps what the file held; "\n" in a script text is two characters, not a line feed.
    EXPECT_EQ(ReadFile("w.txt"), "s\r\na\\nb\r\n" + std::string(300, 'z') + "\r\n");
}

TEST(Files, ReadlistStopsAtTheFirstNonNumber)
{
    WriteFile("l.txt", "1.5,2,x,4\r\n");
    Shown shown = RunScript(
        "open \"l.txt\" for input text as 1\nv = readlist(1, \",\")\nprint ubound(\"v\")\nprint v[1]\n");
    // ubound gives the number of elements: 1.5 and 2 make 2, with v[1] the last. The "x" ends the
    // list, so the 4 after it is left out.
    EXPECT_EQ(Narrow(shown.output), "2\n2.000000\n");
}

TEST(Files, BinaryReadAndWrite)
{
    // Read as three two-byte numbers, low byte first and unsigned: 01 00 is 1, FF FF is 65535 and
    // 00 80 is 32768.
    WriteFile("b.bin", Bytes({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80}));
    Shown shown =
        RunScript("open \"b.bin\" as 1\nv = read(1, 3, 2)\nprint v[0]; \" \"; v[1]; \" \"; v[2]\n"
                  "print filesize(1)\nx = seek(1, 2)\nw = read(1, 1, 1)\nprint w\nprint getfilepos(1)\n"
                  "y = seek(1, 6)\nprint getfilepos(1)\nprint iseof(1)\n");
    EXPECT_TRUE(shown.errors.empty());
    // At position 2 a one-byte read takes FF and gives -1, signed unlike the two-byte reads, and
    // moves on to 3. A seek to 6, the size of the file, leaves the position at 3, so iseof gives
    // 0.
    EXPECT_EQ(Narrow(shown.output), "1 65535 32768\n6.000000\n-1\n3.000000\n3.000000\n0\n");

    shown = RunScript(
        "dim v[3]\nv[0] = 258\nv[1] = -1\nv[2] = 1.5\nopen \"o.bin\" for output as 2\nn = write(2, v, 2)\n"
        "d = write(2, 0.5, 8)\nc = write(2, -1, 1)\nq = write(2, 65536 * 65536 + 7, 4)\nclose 2\n"
        "open \"o.bin\" for append as 2\nn = write(2, 9, 1)\nclose 2\nprint n\n");
    EXPECT_TRUE(shown.errors.empty());
    // 258 becomes 02 01, -1 becomes FF FF, and 1.5 loses its fraction and becomes 01 00. Then come
    // 0.5 as an eight-byte double, -1 in one byte, and 65536 * 65536 + 7, of which four bytes keep
    // only the 7. The 9 appended after reopening is byte 20.
    std::string expected = Bytes({0x02, 0x01, 0xFF, 0xFF, 0x01, 0x00}) +
                           Bytes({0, 0, 0, 0, 0, 0, 0xE0, 0x3F}) + Bytes({0xFF}) + Bytes({7, 0, 0, 0}) +
                           Bytes({9});
    EXPECT_EQ(ReadFile("o.bin"), expected);
    EXPECT_EQ(Narrow(shown.output), "1\n");
}

TEST(Files, ReadFillsAnArrayUpToTheLargestSize)
{
    // One read may give at most 16000 elements, with indexes 0 to 15999; FileErrors asks for 16001
    // and is refused.
    WriteFile("full.bin", std::string(16000, '\x05'));
    Shown shown =
        RunScript("open \"full.bin\" as 1\nv = read(1, 16000, 1)\nprint ubound(\"v\"); \" \"; v[15999]\n");
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(Narrow(shown.output), "16000 5\n");
}

TEST(Files, FileErrors)
{
    WriteFile("f4.bin", "abcd");
    // Holds more than 16001 bytes, so there the array size is what gets refused. On the 4-byte
    // file a count of 2000000000 reports the missing bytes instead: that check comes first.
    WriteFile("big.bin", std::string(10 * 1024 * 1024, 'x'));
    struct Case
    {
        const char* program;
        const char* error;
    };
    // File numbers 0 and 257 are refused with the same message as no number at all, and a path
    // that leads out of the root gets the message of a missing file, even for output.
    const Case cases[] = {
        {"open \"f4.bin\" as 1\nv = read(1, 2, 3)\n", "Incorrect parameter"},
        {"open \"f4.bin\" as 1\nv = read(1, 10, 1)\n",
         "File I/O Error. Actual number of bytes is different than requested."},
        {"open \"f4.bin\" as 1\nv = read(1, -1, 1)\n", "Incorrect parameter"},
        {"open \"f4.bin\" as 1\nv = read(1, 2000000000, 8)\n",
         "File I/O Error. Actual number of bytes is different than requested."},
        {"open \"f4.bin\" as 1\nv = read(1, 3)\n", "Incorrect number of function parameters"},
        // One item per value: a count beyond the largest array is refused before anything is read.
        {"open \"big.bin\" as 1\nv = read(1, 16001, 1)\n", "Incorrect array size"},
        {"open \"big.bin\" as 1\nv = read(1, filesize(1), 1)\n", "Incorrect array size"},
        {"open \"f4.bin\" as 1\nv = readline(1)\n", "File is not open in text mode."},
        {"v = read(9, 1, 1)\n", "Invalid file handle"},
        {"open \"f4.bin\" as 0\n", "File number is out of valid range"},
        {"open \"f4.bin\" as 257\n", "File number is out of valid range"},
        {"open \"f4.bin\"\n", "File number is out of valid range"},
        {"open 5 as 1\n", "Invalid argument type"},
        {"open \"missing.bin\" as 1\n", "File does not exist"},
        {"open \"..\\outside.bin\" for output as 1\n", "File does not exist"},
        {"x = findfiles(\"*.bin\")\n", "Incorrect number of function parameters"},
    };
    for (const Case& c : cases)
    {
        Shown shown = RunScript(c.program);
        ASSERT_EQ(shown.errors.size(), 1u) << c.program;
        EXPECT_EQ(Narrow(shown.errors[0]), c.error) << c.program;
    }
}

TEST(Files, FindFilesAndAsk)
{
    std::filesystem::create_directories(Root() / "ff");
    WriteFile("ff/one.dat", "1");
    WriteFile("ff/two.dat", "2");
    WriteFile("ff/skip.txt", "3");
    // Two of the three files match *.dat, so ubound is 2. The ask box is answered during the run
    // and gives 1.
    Shown shown =
        RunScript("v = findfiles(\"\\ff\\*.dat\", 0)\nprint ubound(\"v\")\na = ask(\"Go on?\")\nprint a\n");
    EXPECT_EQ(Narrow(shown.output), "2\n1\n");
    ASSERT_EQ(shown.boxes.size(), 1u);
    EXPECT_EQ(Narrow(shown.boxes[0]), "Go on?");
}

TEST(Files, ExtensionScriptMenuText)
{
    WriteFile("ext.bas", "rem toolmenu=Count Points\r\nprint 1\r\n");
    WriteFile("noext.bas", "TOOLMENU=\r\n");
    CString text;
    EXPECT_TRUE(COrvaBasic::IsExtensionScript(L"\\ext.bas", text));
    // The menu text is what follows "=", without the line end; "toolmenu" counts in lower case.
    EXPECT_STREQ(static_cast<LPCTSTR>(text), L"Count Points");
    EXPECT_FALSE(COrvaBasic::IsExtensionScript(L"\\noext.bas", text));
    EXPECT_FALSE(COrvaBasic::IsExtensionScript(L"\\none.bas", text));
}

TEST(Tables, ScriptWritesATableThatOgrinfoReads)
{
    Root();
    std::filesystem::remove(Root() / "trees.dbf");
    // A field is given by name, type and width, and for the number also its decimals. Records
    // count from 0, so dbfwrite to 1 replaces "pine" with "spruce". The loop prints names with a
    // height over 10: oak with 12.5 and spruce with 31, not birch with 7.25.
    Shown shown = RunScript(
        "dim f1[3]\nf1[0] = \"NAME\"\nf1[1] = \"C\"\nf1[2] = 10\n"
        "dim f2[4]\nf2[0] = \"HEIGHT\"\nf2[1] = \"N\"\nf2[2] = 8\nf2[3] = 2\n"
        "h = dbfcreate(\"trees\", f1, f2)\nprint h\n"
        "a = dbfappend(h, \"oak\", 12.5)\na = dbfappend(h, \"pine\", 30)\na = dbfappend(h, \"birch\", 7.25)\n"
        "w = dbfwrite(h, 1, \"spruce\", 31)\n"
        "print dbfnumrecords(h); \" \"; dbfnumfields(h)\n"
        "n = dbffieldnames(h)\nprint n[0]; \" \"; n[1]\n"
        "x = dbfseek(h, 0)\nfor i = 0 to 2\nr = dbfread(h)\nif val(r[1]) > 10 then\nprint r[0]\nendif\nnext\n"
        "r = dbfread(h)\nprint ubound(\"r\")\n"
        "print dbfclose(h)\nprint dbfclose(h)\nprint dbfclose(-1)\nprint dbfnumfields(h)\n"
        "g = dbfopen(\"trees\")\nprint g\nm = dbfopen(\"nosuch\")\nprint m\nr = dbfread(g)\nprint r[0]\n");
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    // Texts come padded to the field width of 10. The fourth read is past the last record and
    // gives an empty array. A second close gives False, handle -1 gives -1, and a closed table has
    // 0 fields. Reopening gives handle 1: the closed 0 is not taken again.
    EXPECT_EQ(Narrow(shown.output),
              "0\n3 2\nNAME HEIGHT\noak       \nspruce    \n0\nTrue\nFalse\n-1\n0\n1\n-1\noak       \n");

    // Error output is joined in, so that the skip message can show why the tool did not run.
    std::string info = RunTool("ogrinfo -ro -al -q " + (Root() / "trees.dbf").string() + " 2>&1");
    if (info.find("OGRFeature") == std::string::npos)
        GTEST_SKIP() << "ogrinfo is not available: " << info;
    EXPECT_NE(info.find("NAME (String) = oak"), std::string::npos) << info;
    EXPECT_NE(info.find("HEIGHT (Real) = 12.50"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = spruce"), std::string::npos) << info;
    EXPECT_NE(info.find("HEIGHT (Real) = 31.00"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = birch"), std::string::npos) << info;
    EXPECT_NE(info.find("HEIGHT (Real) = 7.25"), std::string::npos) << info;
    // The second record was overwritten in place, so its old name must be gone from the file.
    EXPECT_EQ(info.find("pine"), std::string::npos) << info;
}

TEST(Tables, HandleErrors)
{
    struct Case
    {
        const char* program;
        const char* error;
    };
    // A field needs name, type and width, so two elements are refused. dbfwrite needs a value for
    // each field: the table has two and the call gives one.
    const Case cases[] = {
        {"r = dbfread(-1)\n", "Invalid dBase file handle"},
        {"r = dbfread()\n", "Incorrect number of function parameters"},
        {"dim f[2]\nf[0] = \"A\"\nf[1] = \"C\"\nh = dbfcreate(\"bad\", f)\n",
         "Incorrect number of function parameters"},
        {"dim f[3]\nf[0] = \"A\"\nf[1] = \"C\"\nf[2] = 4\ndim g[3]\ng[0] = \"B\"\ng[1] = \"C\"\ng[2] = 4\n"
         "h = dbfcreate(\"two\", f, g)\nw = dbfwrite(h, 3, \"a\")\n",
         "Incorrect number of function parameters"},
    };
    for (const Case& c : cases)
    {
        Shown shown = RunScript(c.program);
        ASSERT_EQ(shown.errors.size(), 1u) << c.program;
        EXPECT_EQ(Narrow(shown.errors[0]), c.error) << c.program;
    }
    EXPECT_FALSE(std::filesystem::exists(Root() / "bad.dbf"));
    // Without any field dbfcreate raises no error: it returns -1 and leaves no file.
    Shown shown = RunScript("h = dbfcreate(\"none\")\nprint h\n");
    EXPECT_EQ(Narrow(shown.output), "-1\n");
    EXPECT_FALSE(std::filesystem::exists(Root() / "none.dbf"));
}

namespace
{
// Builds the form the interpreter accepts: "encrypt" alone on the first line, then "#" and the
// cipher bytes as decimal numbers.
std::string Encrypt(const std::string& plain, const unsigned char key[8], const char* separator)
{
    CBlowFish fish;
    fish.Initialize(key, 8);
    std::vector<BYTE> in(plain.begin(), plain.end());
    // The output is whole 8-byte blocks: the "secret" script is 16 bytes with its CR LF and stays
    // 16, the "keyed" one is 15 and grows to 16.
    std::vector<BYTE> out(CBlowFish::GetOutputLength(static_cast<DWORD>(in.size())));
    fish.Encode(in.data(), out.data(), static_cast<DWORD>(in.size()));
    std::string text = "encrypt\r\n#";
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        if (i)
            text += separator;
        text += std::to_string(out[i]);
    }
    return text + "\r\n";
}
} // namespace

TEST(Encryption, BlowfishVectorAndRoundTrip)
{
    // The published test vector: zero key, zero block.
    const BYTE zero[8] = {0};
    CBlowFish fish;
    fish.Initialize(zero, 8);
    BYTE out[8];
    fish.Encode(zero, out, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8),
              Bytes({0x45, 0x97, 0xF9, 0x4E, 0x78, 0xDD, 0x98, 0x61}));
    EXPECT_EQ(CBlowFish::GetOutputLength(0), 0u);
    EXPECT_EQ(CBlowFish::GetOutputLength(9), 16u);

    const BYTE key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fish.Initialize(key, 8);
    const BYTE text[9] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'};
    BYTE enc[16];
    BYTE dec[16];
    fish.Encode(text, enc, 9);
    CBlowFish copy(fish); // copies own their tables
    copy.Decode(enc, dec, 16);
    // Nine letters fill one block and one byte of the second; the other seven come back as zeros,
    // since the length is not kept in the cipher text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dec), 16), std::string("abcdefghi") + std::string(7, '\0'));
}

TEST(Encryption, EncryptedScriptsRun)
{
    unsigned char key[8];
    // Encrypting with the key the interpreter itself reads keeps the test independent of its
    // value.
    COrvaBasic::GetScriptKey(key);
    WriteFile("enc1.bas", Encrypt("print \"secret\"\r\n", key, ","));
    // This separator puts each number on its own line, so the list may run over many lines.
    WriteFile("enc2.bas", Encrypt("print \"secret\"\r\n", key, ", \r\n"));
    Shown shown = RunScript(ReadFile("enc1.bas"));
    EXPECT_EQ(Narrow(shown.output), "secret\n");
    shown = RunScript(ReadFile("enc2.bas"));
    EXPECT_EQ(Narrow(shown.output), "secret\n");

    // After a comment line the word is only a line that is skipped.
    shown = RunScript("# note\r\n" + ReadFile("enc1.bas") + "print 1\r\n");
    // What counts is that "secret" is not printed; whether the run goes on to the last line is
    // left open.
    EXPECT_TRUE(shown.output.empty() || shown.output == L"1.000000\n");
    shown = RunScript("print 2\r\nencrypt\r\nprint 3\r\n");
    EXPECT_EQ(Narrow(shown.output), "2.000000\n3.000000\n");
}

TEST(Encryption, KeyComesFromTheSetting)
{
    const unsigned char other[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, COrvaBasic::kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &hKey, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(hKey, COrvaBasic::kKeyValue, 0, REG_BINARY, other, 8), ERROR_SUCCESS);
    unsigned char key[8];
    COrvaBasic::GetScriptKey(key);
    EXPECT_EQ(std::memcmp(key, other, 8), 0);
    // This runs only if the interpreter takes its key from the setting too, not just GetScriptKey.
    Shown shown = RunScript(Encrypt("print \"keyed\"\r\n", other, ","));
    EXPECT_EQ(Narrow(shown.output), "keyed\n");
    // The value must go before the last check and before other tests run. GetScriptKey then gives
    // another key, which shows that it reads the setting again on a later call.
    RegDeleteValue(hKey, COrvaBasic::kKeyValue);
    RegCloseKey(hKey);
    COrvaBasic::GetScriptKey(key);
    EXPECT_NE(std::memcmp(key, other, 8), 0);
}
