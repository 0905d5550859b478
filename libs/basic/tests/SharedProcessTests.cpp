// The interpreter in a process that also uses the geometry library's text file class of the same
// name, as the program does: each side keeps its own class, so files written and read by a script
// and by the program's own code both come out right.
#include "BasicTestUtil.h"

// This file uses the program's text file class, not the interpreter's.
#undef CTextFile
#include "geometry/CTextFile.h"

using namespace basictest;

TEST(SharedProcess, ScriptFilesAndProgramTextFilesKeepTheirOwnClasses)
{
    Root();
    {
        CTextFile program(TRUE);
        ASSERT_TRUE(program.Open(L"\\program.txt", CFile::modeCreate | CFile::modeWrite));
        program.WriteString(L"from the program");
        program.Close();
    }
    Shown shown = RunScript("open \"script.txt\" for output text as 1\nn = writeline(1, \"from the script\", \"UTF16\")\nclose 1\n"
                            "open \"script.txt\" for input text as 1\na = readline(1)\nprint a\nclose 1\n");
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    EXPECT_EQ(Narrow(shown.output), "from the script\r\n\n");
    CTextFile program;
    ASSERT_TRUE(program.Open(L"\\program.txt", CFile::modeRead));
    CString line;
    ASSERT_TRUE(program.ReadString(line));
    EXPECT_EQ(line, CString(L"from the program"));
    EXPECT_TRUE(program.IsUnicode());
}
