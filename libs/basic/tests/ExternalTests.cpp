// Native library calls into a test library built with the suite (every argument shape), the
// built-in "coredll", libraries outside the allowed folders, include and library files, and
// child scripts started by run.
#include "TestPaths.h"
#include "ScriptTestUtil.h"

using namespace basictest;
using namespace scripttest;

namespace
{
// Put in front of every program in kNative. A parameter without byval is passed by reference, so
// the native function can change the script's variable. With an alias, the script calls the
// function by the alias: AddInts is reached as plus.
const char kDeclares[] =
    "declare function AddInts lib \"basicnative\" alias \"plus\" (byval a as integer, byval b as integer) as integer\n"
    "declare function NextChar lib \"basicnative\" (byval c as char) as char\n"
    "declare function Half lib \"basicnative\" (byval x as double) as double\n"
    "declare sub IncInt lib \"basicnative\" (n as integer)\n"
    "declare sub IncChar lib \"basicnative\" (c as char)\n"
    "declare sub ScaleFloat lib \"basicnative\" (f as float)\n"
    "declare function FillText lib \"basicnative\" (s as string) as integer\n"
    "declare sub Upper lib \"basicnative\" (byval s as unicode)\n"
    "declare function Greeting lib \"basicnative\" () as string\n"
    "declare function NullText lib \"basicnative\" () as string\n"
    "declare function Zero lib \"basicnative\" () as integer\n"
    "declare sub Count lib \"basicnative\" ()\n"
    "declare function Calls lib \"basicnative\" () as integer\n"
    "declare function Mix lib \"basicnative\" (byval c as char, byval f as float, byval i as integer) as float\n"
    "declare sub AddTo lib \"basicnative\" (p as integer, byval n as integer)\n"
    "declare function Sum32 lib \"basicnative\" (byval a1 as integer, byval a2 as integer, byval a3 as integer, "
    "byval a4 as integer, byval a5 as integer, byval a6 as integer, byval a7 as integer, byval a8 as integer, "
    "byval a9 as integer, byval a10 as integer, byval a11 as integer, byval a12 as integer, byval a13 as integer, "
    "byval a14 as integer, byval a15 as integer, byval a16 as integer, byval a17 as integer, byval a18 as integer, "
    "byval a19 as integer, byval a20 as integer, byval a21 as integer, byval a22 as integer, byval a23 as integer, "
    "byval a24 as integer, byval a25 as integer, byval a26 as integer, byval a27 as integer, byval a28 as integer, "
    "byval a29 as integer, byval a30 as integer, byval a31 as integer, byval a32 as integer) as integer\n";

// One script and what it must show. The output is compared whole, including what was printed
// before an error; of the errors only the first is compared.
struct NativeCase
{
    const char* name;
    const char* program;
    const wchar_t* output;
    const wchar_t* error; // null: none
};

// Some numbers show a conversion. 16777217 does not fit a 32-bit float and becomes 16777216, so
// its half is 8388608, where a double would give 8388608.5. A char is signed and has 8 bits, so
// 127 + 1 gives -128. "written" is longer than the "abc" it replaces, so the buffer needs room
// beyond the text passed in. In the addto case, 1 + 5 gives 6 and 1 + 2 gives 3, stored in the
// caller's variables although g and h ran statements in between.
const NativeCase kNative[] = {
    {"integers by value under an alias", "print plus(2, 3)\n", L"5\n", nullptr},
    {"the declared name is not callable under an alias", "x = addints(1, 2)\n", L"", L"Undefined function name"},
    {"one argument too few", "x = plus(1)\n", L"", L"Incorrect number of function parameters"},
    {"one argument too many", "x = plus(1, 2, 3)\n", L"", L"Incorrect number of function parameters"},
    {"char by value and as result", "print nextchar(65)\nprint nextchar(127)\n", L"66\n-128\n", nullptr},
    {"double travels as a 32-bit float", "print half(16777217)\n", L"8388608.000000\n", nullptr},
    {"by-reference integer, char and float written back",
     "v = 41\ncall incint(v)\nprint v\nc = 127\ncall incchar(c)\nprint c\nf = 1.5\ncall scalefloat(f)\nprint f\n",
     L"42\n-128\n4.500000\n", nullptr},
    {"string buffer written back", "t = \"abc\"\nn = filltext(t)\nprint n\nprint t\n", L"3\nwritten\n", nullptr},
    {"unicode buffer written back", "t = \"abc\"\ncall upper(t)\nprint t\n", L"ABC\n", nullptr},
    // A later argument that runs statements of a script function (a map, a timer) must not make
    // the call forget which variable its first argument came from.
    {"written back after a later argument ran statements",
     "v = 1\ncall addto(v, g())\nprint v\nw = 1\ncall addto(w, h())\nprint w\nend\n"
     "function g()\nmap create \"m\"\ng = 5\nendfunction\n"
     "function h()\ntimerstart 100000\ntimerstop\nh = 2\nendfunction\n",
     L"6\n3\n", nullptr},
    {"an expression argument is not written anywhere", "n = filltext(\"xy\")\nprint n\n", L"2\n", nullptr},
    {"string results", "print greeting()\nx = nulltext()\nprint len(x)\n", L"hello\n0\n", nullptr},
    {"no arguments", "print zero()\ncall count()\ncall count()\nprint calls()\n", L"0\n2\n", nullptr},
    {"mixed shapes", "print mix(2, 1.5, 4)\n", L"8.000000\n", nullptr},
    {"32 arguments",
     "print sum32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, "
     "27, 28, 29, 30, 31, 1)\n",
     L"528\n", nullptr},
};

// These programs run without kDeclares, because several declare Zero themselves and a second
// declaration is an error of its own. The duplicate case reaches the same line twice through goto,
// when i is 0 and again when i is 1. A missing library or export is reported at the call and not
// at the declare, hence "declared" in the output. The path "../ext/basicnative" leads to a library
// that exists, so it is the folder in the name that is refused.
const NativeCase kDeclareErrors[] = {
    {"the built-in coredll in any letter case",
     "declare function GetTickCount lib \"coredll\" () as integer\nt = GETTICKCOUNT()\nif t > 0 then\nprint \"ticks\"\n"
     "endif\n",
     L"ticks\n", nullptr},
    {"a library that cannot be loaded is found out at the call",
     "declare function F lib \"nosuch\" () as integer\nprint \"declared\"\nx = f()\n", L"declared\n",
     L"Incorrect external library name"},
    {"an export that is not there", "declare function Nope lib \"basicnative\" () as integer\nx = nope()\n", L"",
     L"Incorrect external function name"},
    {"a library named with folders is refused",
     "declare function Zero lib \"../ext/basicnative\" () as integer\nx = zero()\n", L"",
     L"Incorrect external library name"},
    {"a library that leads out of the device root is refused",
     "declare function Zero lib \"evil\" () as integer\nx = zero()\n", L"", L"Incorrect external library name"},
    {"the same declare twice",
     "i = 0\nagain:\ndeclare function Zero lib \"basicnative\" () as integer\ni = i + 1\nif i < 2 then\ngoto again\n"
     "endif\n",
     L"", L"Duplicate function definition"},
    {"declare without lib", "declare function X \"basicnative\" () as integer\n", L"", L"Syntax error"},
    {"unknown type", "declare function X lib \"basicnative\" (byval a as long) as integer\n", L"", L"Syntax error"},
    {"neither function nor sub", "declare thing X lib \"basicnative\" ()\n", L"", L"Syntax error"},
};

// Puts the test library into the folder the scripts run from, under the file name that
// "basicnative" stands for. It is copied because a link leading out of the root is refused, and
// "evil" is exactly such a link to the same library: it has the export Zero, so only its location
// can make the call fail.
void PrepareLibraries()
{
    std::filesystem::create_directories(Root() / "ext");
    std::filesystem::copy_file(ORVA_BASIC_NATIVE, Root() / "ext" / "libbasicnative.so",
                               std::filesystem::copy_options::overwrite_existing);
    std::error_code ec;
    // create_symlink fails when the name is taken, so a link left by an earlier run is removed
    // first. The error code takes the case where there is none.
    std::filesystem::remove(Root() / "ext" / "libevil.so", ec);
    std::filesystem::create_symlink(ORVA_BASIC_NATIVE, Root() / "ext" / "libevil.so", ec);
}

void Check(const NativeCase& c, const std::string& program)
{
    // The script is placed in ext, beside the libraries. The true lets it go on after an error
    // box, which the duplicate declare case needs to leave its loop.
    Shown shown = RunScript(program, true, "ext/t.bas");
    EXPECT_EQ(Narrow(shown.output), Narrow(c.output)) << c.name;
    if (c.error)
    {
        ASSERT_FALSE(shown.errors.empty()) << c.name;
        EXPECT_EQ(Narrow(shown.errors[0]), Narrow(c.error)) << c.name;
    }
    else
        EXPECT_TRUE(shown.errors.empty()) << c.name << ": " << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
}

// The interpreter that a child script is to destroy. It is a global because the script function
// receives only the interpreter that calls it, which is the child.
COrvaBasic* g_parent = nullptr;
// Deletes the parent while its run statement is still waiting for this child, so the interpreter
// has to put off its real end until the child returns. The pointer is cleared so that the test can
// see the call took place.
CBasicVariable DeleteParent(COrvaBasic*, CBasicVarArray&, int)
{
    delete g_parent;
    g_parent = nullptr;
    return CBasicVariable(1);
}
// Deletes the interpreter that is executing this very call. Nothing here may use p after the
// delete, and the result is built without it.
CBasicVariable DeleteSelf(COrvaBasic* p, CBasicVarArray&, int)
{
    delete p;
    return CBasicVariable(1);
}
} // namespace

// The library files must be in place before the first case, since each script looks them up when
// it makes its call.
TEST(Native, CallsOfEveryShape)
{
    Root();
    PrepareLibraries();
    for (const NativeCase& c : kNative)
        Check(c, std::string(kDeclares) + c.program);
    for (const NativeCase& c : kDeclareErrors)
        Check(c, c.program);
}

// The second library line must not load util.bas again. An include runs its file at that place,
// also from within another included file, and the names are looked up in the script's folder, inc.
// A missing include is an error the script can go on from.
TEST(Include, LibraryOnceIncludeInPlaceFromTheScriptsFolder)
{
    Root();
    std::filesystem::create_directories(Root() / "inc");
    WriteFile("inc/util.bas", "function twice(x)\ntwice = x * 2\nendfunction\n");
    WriteFile("inc/part.bas", "print \"part\"\ninclude \"deeper.bas\"\n");
    WriteFile("inc/deeper.bas", "print \"deeper\"\n");
    Shown shown = RunScript("library \"util.bas\"\nlibrary \"util.bas\"\nprint \"start\"\ninclude \"part.bas\"\n"
                            "print twice(4)\nend\n",
                            false, "inc/main.bas");
    EXPECT_EQ(Narrow(shown.output), "start\npart\ndeeper\n8.000000\n");
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));

    // The last line of the script, and a file that is not there.
    Shown last = RunScript("print \"first\"\ninclude \"part.bas\"", false, "inc/last.bas");
    EXPECT_EQ(Narrow(last.output), "first\npart\ndeeper\n");
    Shown missing = RunScript("include \"nothere.bas\"\nprint \"after\"\n", true, "inc/missing.bas");
    ASSERT_FALSE(missing.errors.empty());
    EXPECT_EQ(Narrow(missing.errors[0]), "Syntax error");
    EXPECT_EQ(Narrow(missing.output), "after\n");
}

// The child calls note, which only the parent was given, so the host's functions must be passed on
// to it. Its first print shows the 1 that note returns; its last print is never reached.
TEST(Run, ChildScriptRunsToItsEndWithTheHostFunctions)
{
    Root();
    WriteFile("child.bas", "print note(\"x\")\nx = undefinedthing\nprint \"child end\"\n");
    // The child's error box is answered with Cancel: only the child ends.
    Shown shown = RunWithNotes("print \"parent\"\nrun \"\\child.bas\"\nprint \"parent end\"\n");
    EXPECT_EQ(Narrow(shown.output), "parent\n1\nparent end\n");
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Undefined variable");
    // Child interpreters must be gone once the outer script has ended; the tests below check the
    // same count.
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), 0);
}

TEST(Run, InterpretersDestroyedDuringAChildRun)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown);
    // The child destroys its parent: the parent ends after the child, nothing is left behind.
    WriteFile("killparent.bas", "x = killparent()\nprint \"child goes on\"\n");
    WriteFile("parent.bas", "run \"\\killparent.bas\"\nprint \"parent goes on\"\n");
    // Created with new because the child script deletes it through g_parent. After ExecuteProgram
    // returns the object is gone, so neither pointer may be used to reach it.
    g_parent = new COrvaBasic;
    g_parent->AddCustomFunction(L"killparent", DeleteParent, 0);
    g_parent->AddCustomFunction(L"killself", DeleteSelf, 0);
    COrvaBasic* parent = g_parent;
    parent->ExecuteProgram(L"\\parent.bas");
    EXPECT_EQ(g_parent, nullptr);
    // The child finishes its own script after the delete, while the parent does not reach the line
    // after its run statement.
    EXPECT_EQ(Narrow(shown.output), "child goes on\n");
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), 0);

    // The child destroys itself.
    shown.output.clear();
    WriteFile("killself.bas", "x = killself()\nprint \"never\"\n");
    WriteFile("parent2.bas", "run \"\\killself.bas\"\nprint \"parent goes on\"\n");
    {
        COrvaBasic p;
        p.AddCustomFunction(L"killself", DeleteSelf, 0);
        p.ExecuteProgram(L"\\parent2.bas");
    }
    // Here it is the other way round: the child stops at the call that deleted it, and the parent
    // goes on.
    EXPECT_EQ(Narrow(shown.output), "parent goes on\n");
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), 0);
}

// The script has no end condition, so only the nesting bound stops it. The deepest run fails at
// its run statement and is cancelled; the levels above then end normally, which leaves a single
// error.
TEST(Run, AScriptThatRunsItselfStopsAtTheNestingBound)
{
    Root();
    WriteFile("self.bas", "print \"x\"\nrun \"\\self.bas\"\n");
    Shown shown = RunScript(ReadFile("self.bas"), false, "self.bas");
    // Each level prints "x" and a line end, two characters, so 17 levels give 34.
    EXPECT_EQ(shown.output.size(), 17u * 2u); // this run and 16 nested ones
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Too many nested GOSUBs");
    EXPECT_EQ(COrvaBasic::GetNumberOfCopies(), 0);
}
