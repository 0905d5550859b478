// The language: small programs and what they print, and wrong programs and the error they report.
#include "BasicTestUtil.h"

using namespace basictest;

namespace
{
// One script that must run without any error, together with the complete text it prints. A case
// that is meant to fail belongs in ErrorCase instead.
struct ProgramCase
{
    // Shown when a check fails. The cases share one loop, so this is what tells them apart; keep
    // it distinct.
    const char* name;
    // The main part needs an end before the first function or sub, because running into a function
    // declaration is itself an error. Statements are separated by line feeds, and the last one may
    // be left out.
    const char* program;
    // Compared as a whole, so spaces and line feeds count. A print that ends in a semicolon adds
    // no line feed, which is why "print 5;" followed by "print \"x\"" gives "5.000000x".
    const wchar_t* output;
};

// Numeric literals are doubles and print with six decimals, while results such as those of ubound
// and instr print as integers. Powers group from the right, so 2^3^2 is 2^9 = 512, and a leading
// minus binds tighter, so -2^2 is 4. A comma in print moves to the next multiple of eight columns:
// "ab" is followed by six spaces, "1.000000" by eight. A for loop tests before its body and leaves
// the variable past the limit: 1 to 3 ends at 4, and 5 to 1 leaves 5. Text positions count from 0,
// so mid("abcdef", 2, 3) is "cde".
const ProgramCase kPrograms[] = {
    // Expressions
    {"precedence", "print 2+3*4\nprint (2+3)*4\n", L"14.000000\n20.000000\n"},
    {"power", "print 2^3^2\nprint -2^2\nprint 2^0.5\nprint 2^-1\nprint 5^0\nprint 2^2.5\n",
     L"512.000000\n4.000000\n2.000000\n2.000000\n1.000000\n8.000000\n"},
    {"modulo", "print 7 % 3\nprint -7 % 3\nprint 7.5 % 2\n", L"1.000000\n-1.000000\n1.500000\n"},
    {"division by zero is infinity", "x = 1/0\nif x > 1000000 then\nprint \"inf\"\nendif\n", L"inf\n"},
    {"text and numbers", "a = \"ab\" + 1\nprint a\nprint 1 + \"2x\"\nb = \"1\" + 2\nprint b\n",
     L"ab1.000000\n3.000000\n12.000000\n"},
    {"integer literal is a double", "x = 3\nprint x\n", L"3.000000\n"},
    // print
    {"print separators", "print 1, 2\nprint \"ab\", \"c\"\nprint 5;\nprint \"x\"\n",
     L"1.000000        2.000000\nab      c\n5.000000x\n"},
    {"print string then expression", "a = \"q\"\nprint \"v=\"; a\n", L"v=q\n"},
    // Conditions
    {"comparisons",
     "if 1 = 1 then\nprint \"eq\"\nendif\nif 1 <> 2 then\nprint \"ne\"\nendif\nif 2 => 2 then\nprint "
     "\"ge\"\nendif\n"
     "if 1 <= 2 then\nprint \"le\"\nendif\nif 1 != 2 then\nprint \"ne2\"\nendif\nif 1 == 1 then\nprint "
     "\"eq2\"\nendif\n",
     L"eq\nne\nge\nle\nne2\neq2\n"},
    {"text comparisons",
     "if \"abc\" < \"abd\" then\nprint 1\nendif\nif \"ab\" < \"abc\" then\nprint 2\nendif\nif \"B\" < \"a\" "
     "then\nprint 3\n"
     "endif\nif \"Abc\" = \"abc\" then\nprint 4\nelse\nprint 5\nendif\nif \"hello\" ~~ \"ell\" then\nprint "
     "6\nendif\n",
     L"1.000000\n2.000000\n3.000000\n5.000000\n6.000000\n"},
    {"near",
     "if 1 ~~ 1.0000000000001 then\nprint 1\nendif\nif 1 ~~ 1.001 then\nprint 2\nelse\nprint 3\nendif\n",
     L"1.000000\n3.000000\n"},
    {"unset left side is false", "dim x\nif x = 1 then\nprint 1\nelse\nprint 2\nendif\n", L"2.000000\n"},
    {"nested if in skipped branch",
     "if 1 = 2 then\nif 1 = 1 then\nprint \"a\"\nendif\nprint \"b\"\nelse\nprint \"c\"\nendif\nprint \"d\"\n",
     L"c\nd\n"},
    {"then branch skips else", "if 1 = 1 then\nprint \"a\"\nelse\nprint \"b\"\nendif\n", L"a\n"},
    // Loops
    {"for loop", "for i = 1 to 3\nprint i\nnext\nprint i\n", L"1.000000\n2.000000\n3.000000\n4.000000\n"},
    {"for loop skipped", "for i = 5 to 1\nprint i\nnext\nprint i\n", L"5.000000\n"},
    {"nested for",
     "for i = 1 to 2\nfor j = 1 to 2\nprint i * 10 + j;\nprint \" \";\nnext\nnext\nprint \"\"\n",
     L"11.000000 12.000000 21.000000 22.000000 \n"},
    {"do while", "i = 0\ndo while i < 3\ni = i + 1\nloop\nprint i\n", L"3.000000\n"},
    {"do while false", "do while 1 = 2\nprint \"x\"\nloop\nprint \"y\"\n", L"y\n"},
    {"goto and labels", "goto skip\nprint \"no\"\nskip:\nprint \"yes\"\n", L"yes\n"},
    {"label passed over", "a:\nprint 1\n", L"1.000000\n"},
    {"end stops", "print 1\nend\nprint 2\n", L"1.000000\n"},
    {"rem and comments", "rem print 1\n# print 2\nprint 3\n", L"3.000000\n"},
    {"missing final line feed", "print 7", L"7.000000\n"},
    {"crlf line ends", "x = 1\r\n\r\nprint x\r\n", L"1.000000\n"},
    // Variables and scopes
    {"names ignore case", "x = 1\nX = 2\nprint x\n", L"2.000000\n"},
    {"globals", "global G\ncall f()\nprint G\nend\nfunction f()\nG = 1\nendfunction\n", L"1.000000\n"},
    {"arrays",
     "dim a[3]\na[0] = 1\na[1] = 2\na[2] = 3\nprint a[1]\nprint ubound(\"a\")\nb = a\nprint ubound(\"b\")\n",
     L"2.000000\n3\n3\n"},
    {"array index becomes current", "dim a[3]\na[2] = 5\na[1] = 4\nprint a\nx = a[2]\nprint a\n",
     L"4.000000\n5.000000\n"},
    {"out of range read keeps current", "dim a[3]\na[1] = 7\nx = a[5]\nprint x\n", L"7.000000\n"},
    {"dim grows and keeps", "dim a[3]\na[2] = 9\ndim a[5]\nprint ubound(\"a\")\nprint a[2]\n",
     L"5\n9.000000\n"},
    {"dim as type clears", "v = 5\ndim v as integer\nif v = 5 then\nprint 1\nelse\nprint 0\nendif\n",
     L"0.000000\n"},
    {"predefined values", "x = True\nprint x\ny = False\nprint y\n", L"True\nFalse\n"},
    {"user type",
     "type pt\nx as double\ny as double\nc as char\nendtype\ndim p as pt\nprint p.x\nprint p.c\n",
     L"0.000000\n0\n"},
    {"string field of one element reads empty",
     "type t\ns as string\nw[4] as string\nendtype\ndim v as t\nx = \"[\" + v.s + v.w + \"]\"\nprint x\n",
     L"[]\n"},
    // Functions
    {"function", "y = sq(3)\nprint y\nend\nfunction sq(x)\nsq = x * x\nendfunction\n", L"9.000000\n"},
    {"recursion",
     "print fact(10)\nend\nfunction fact(n)\nif n < 2 then\nfact = 1\nreturn\nendif\nfact = n * fact(n - "
     "1)\nendfunction\n",
     L"3628800.000000\n"},
    {"fibonacci",
     "print fib(15)\nend\nfunction fib(n)\nfib = n\nif n > 1 then\nfib = fib(n - 1) + fib(n - "
     "2)\nendif\nendfunction\n",
     L"610.000000\n"},
    {"parameters by value",
     "b = 1\nc = f(b)\nprint b\nprint c\nend\nfunction f(a)\na = 5\nf = a\nendfunction\n",
     L"1.000000\n5.000000\n"},
    {"surplus arguments ignored", "print f(1, 2)\nend\nfunction f(a)\nf = a\nendfunction\n", L"1.000000\n"},
    {"array arguments", "dim q[4]\nprint n(q)\nend\nfunction n(a)\nn = ubound(\"a\")\nendfunction\n", L"4\n"},
    {"locals persist between calls",
     "y = f(1)\nprint f(2)\nend\nfunction f(a)\nif a = 1 then\nk = 42\nendif\nf = k\nendfunction\n",
     L"42.000000\n"},
    {"sub with call", "call s(\"hi\")\nend\nsub s(a)\nprint a\nendsub\n", L"hi\n"},
    {"garbage collection",
     "y = f()\nprint garbagecollection()\nend\nfunction f()\nq = 1\nr = 2\nf = 0\nendfunction\n", L"3\n"},
    {"getvarstats", "v = getvarstats()\nprint ubound(\"v\")\nif v[0] => 3 then\nprint \"ok\"\nendif\n",
     L"2\nok\n"},
    // Every statement leaves the expression name stack as it found it, so a loop (or a resident
    // script's handler run for hours) does not make it grow: the second figure stays small.
    {"statements leave the name stack as they found it",
     "a = 1\nfor i = 1 to 200\nif a = 1 then\nendif\ndo while a < 0\nloop\nopen \"n.txt\" for output as a\n"
     "close a\nnext\nv = getvarstats()\nif v[1] < 5 then\nprint \"bounded\"\nelse\nprint v[1]\nendif\n",
     L"bounded\n"},
    // Events within one interpreter
    {"event and throw",
     "event create OnX h\nevent create OnX h\nthrow OnX(1)\nevent remove OnX h\nthrow OnX(2)\nend\nsub "
     "h(v)\nprint v\nendsub\n",
     L"1.000000\n"},
    {"watch",
     "event create OnV w\nv = 1\nwatch create v OnV\nv = 5\nwatch remove v\nv = 6\nend\nsub w(v)\nt = "
     "\"changed \" + v\nprint t\nendsub\n",
     L"changed 5.000000\n"},
    {"onstart and onstop run handlers of the script",
     "event create OnStop s\nprint \"run\"\nend\nsub s(p)\nprint \"stop\"\nendsub\n", L"run\nstop\n"},
    // Built-in numbers
    {"int", "print int(-2.7)\nprint int(2.7)\n", L"-2\n2\n"},
    {"max min", "print max(1, 5, 3)\nprint min(4, 2, 8)\n", L"5.000000\n2.000000\n"},
    {"words", "print hiword(65536)\nprint loword(65537)\nprint swap(1)\n", L"1\n1\n16777216\n"},
    {"math", "print sqr(16)\nprint abs(-2)\nprint log10(1000)\nprint log2(8)\nprint isnan(sqr(-1))\n",
     L"4.000000\n2.000000\n3.000000\n3.000000\n1\n"},
    {"angles",
     "print format(rad2dms(3.14159265358979 / 4), \"%.6f\")\nprint format(rad2dms(-0.5), \"%.9f\")\n",
     L"45.000000\n-28.385240312\n"},
    {"packed angles",
     "print format(dms2rad(45.3), \"%.13f\")\nprint format(dms2rad(12.34567) * 57.29577951308232, "
     "\"%.12f\")\n"
     "print rad2dms(359.9999999 / 57.29577951308232)\n",
     L"0.7941248096574\n12.582416666667\n0.000000\n"},
    {"rand range",
     "r = rand(10)\nif r < 0 then\nprint \"low\"\nendif\nif r > 10 then\nprint \"high\"\nendif\nprint "
     "\"ok\"\n",
     L"ok\n"},
    {"no arguments gives 0", "print sin()\n", L"0\n"},
    // Built-in text
    {"text functions",
     "s = \"abcdef\"\nprint mid(s, 2, 3)\nprint left(s, 2)\nprint right(s, 2)\nprint instr(s, \"cd\")\nprint "
     "instr(s, \"x\")\n"
     "print ucase(\"aB\")\nprint lcase(\"aB\")\nprint replace(\"a-b-c\", \"-\", \"+\")\nprint repeat(\"ab\", "
     "3)\n",
     L"cde\nab\nef\n2\n-1\nAB\nab\na+b+c\nababab\n"},
    {"len", "print len(\"abc\")\nprint len(\"\")\nprint len(123)\n", L"3\n0\n0.000000\n"},
    {"val and str", "print val(\"12abc\")\nprint val(\"abc\")\nprint str(3)\n",
     L"12.000000\n0.000000\n3.000000\n"},
    {"format",
     "print format(3.14159, \"%.2f\")\nprint format(\"ab\", \"[%5s]\")\nprint format(42, \"%d items\")\n",
     L"3.14\n[   ab]\n42 items\n"},
    {"paths",
     "print getpath(\"\\a\\b.txt\")\nprint getname(\"\\a\\b.txt\")\nx = getpath(\"abc\")\nprint "
     "ubound(\"x\")\n",
     L"\\a\\\nb.txt\n0\n"},
    {"clock",
     "y = year()\nif y > 2000 then\nprint \"year\"\nendif\nw = weekday()\nif w => 1 then\nprint "
     "\"day\"\nendif\n",
     L"year\nday\n"},
};

// One script that must report an error, with the message expected first. Anything it prints and
// any later error are not looked at, so a case should go wrong in one place before all others.
struct ErrorCase
{
    // Added to the failure text, as in ProgramCase, to show which script went wrong.
    const char* name;
    // Kept as small as the error permits. Where a body is needed to get that far, it is present:
    // the "too few arguments" script has a complete function f, so that the lookup succeeds and
    // the count is what fails.
    const char* program;
    // The message must match entirely, including its punctuation: "Illegal NEXT statement." ends
    // in a full stop, while "Undefined label" does not.
    const wchar_t* error;
};

// Similar scripts can end in different messages, depending on how far the interpreter gets. "do i
// < 3" is a syntax error, but "do show i < 3" has a word where While belongs and gets its own
// message. In "missing endif" the condition is false, so the search for ELSE or ENDIF runs off the
// end of the program. Greater or equal is written =>, and >= is refused. The largest accepted
// array size is below 16001. Deep parentheses and endless recursion must both end in a reported
// error instead of exhausting the native stack.
const ErrorCase kErrors[] = {
    {"unknown statement word", "foo bar\n", L"Expected: ="},
    {"number at statement start", "5\n", L"Unexpected operator"},
    {"print item after a literal", "print \"ab\" + 1\n", L"Unexpected operator"},
    {"deep parentheses",
     "x = "
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
     "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((1\n",
     L"Syntax error"},
    {"missing next", "next\n", L"Illegal NEXT statement."},
    {"missing endif", "if 1 = 2 then\nprint 1\n", L"ELSE or ENDIF statement is missing"},
    {"missing then", "if 1 = 1\nprint 1\nendif\n", L"Expected: THEN"},
    {"missing to", "for i = 1 3\nnext\n", L"Expected: TO"},
    {"missing while", "do i < 3\nloop\n", L"Syntax error"},
    {"wrong word after do", "do show i < 3\nloop\n", L"\"While\" keyword is missing."},
    {"greater or equal spelled >=", "if 1 >= 2 then\nendif\n", L"Syntax error"},
    {"type mismatch in text", "x = \"ab\" - \"b\"\n", L"Illegal arithmetic operator"},
    {"unset operand", "dim x\ny = x + 1\n", L"Unexpected operator"},
    {"undefined variable", "x = y\n", L"Undefined variable"},
    {"lower-case true is a variable", "x = true\n", L"Undefined variable"},
    {"undefined label", "goto nowhere\n", L"Undefined label"},
    {"duplicate label", "a:\na:\n", L"Duplicate label"},
    {"undefined function", "x = nosuch(1)\n", L"Undefined function name"},
    {"call without parenthesis", "call x\n", L"Syntax error"},
    {"call of unknown function", "call nosuch()\n", L"Undefined function name"},
    {"missing closing parenthesis", "y = f(1\nend\nfunction f(a)\nf = a\nendfunction\n",
     L"Incorrect function call"},
    {"too few arguments", "y = f(1)\nend\nfunction f(a, b)\nf = a\nendfunction\n",
     L"Incorrect number of function parameters"},
    {"result never assigned", "y = f()\nend\nfunction f()\nendfunction\n",
     L"Return value of the function is not defined"},
    {"return in main program", "return\n", L"Incorrect location of the RETURN statement"},
    {"function reached by falling through", "x = 0\nfunction f()\nf = 1\nendfunction\n",
     L"Function declaration found in main program code"},
    {"missing endfunction", "y = f()\nend\nfunction f()\nf = 1\n", L"ENDFUNCTION statement is missing"},
    {"duplicate function", "end\nfunction len(a)\nendfunction\n", L"Duplicate function definition"},
    {"array index out of bounds", "dim a[3]\na[5] = 1\n", L"Array index is out of bounds"},
    {"undefined array", "q[2] = 5\n", L"Undefined array variable"},
    {"array size", "dim a[0]\n", L"Incorrect array size"},
    {"array size too large", "dim a[16001]\n", L"Incorrect array size"},
    {"dim as unicode", "dim v as unicode\n", L"Syntax error"},
    {"print nothing", "print\n", L"Syntax error"},
    {"expression at program end", "x =", L"No expression present"},
    {"max of one", "x = max(3)\n", L"Incorrect number of function parameters"},
    {"left with one argument", "x = left(\"a\")\n", L"Incorrect number of function parameters"},
    {"event with unknown handler", "event create OnX nosuch\n", L"Undefined function name"},
    {"event with unsupported keyword", "event show OnX h\nend\nsub h(v)\nendsub\n", L"Unsupported keyword"},
    {"watch of undefined variable", "watch create nosuch OnX\n", L"Undefined variable"},
    {"handler declares more parameters", "event create OnX h\nthrow OnX(1)\nend\nsub h(a, b)\nendsub\n",
     L"Incorrect number of function parameters"},
    {"deep recursion ends with an error", "y = f(1)\nend\nfunction f(n)\nf = f(n + 1)\nendfunction\n",
     L"Too many nested GOSUBs"},
};
} // namespace

// Checks the printed text and the absence of errors separately, since a script can print the right
// text and still report an error afterwards.
TEST(Language, ProgramsPrintWhatTheyCompute)
{
    for (const ProgramCase& c : kPrograms)
    {
        // The result is returned by value, so each case is judged on its own output and errors,
        // not on those of the case before.
        Shown shown = RunScript(c.program);
        // EXPECT rather than ASSERT lets the loop go on, so one run lists all the cases that
        // differ.
        EXPECT_EQ(Narrow(shown.output), Narrow(c.output)) << c.name;
        // The first error's text is added to the failure, because wrong output alone would not
        // tell why the script stopped. The check for an empty list keeps errors[0] from being read
        // when there is none.
        EXPECT_TRUE(shown.errors.empty())
            << c.name << ": " << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    }
}

// Here reporting an error is the success, so a script that runs through quietly fails the test.
TEST(Language, WrongProgramsReportTheirError)
{
    for (const ErrorCase& c : kErrors)
    {
        Shown shown = RunScript(c.program);
        // ASSERT is needed because the next line reads errors[0], which does not exist in an empty
        // list. It leaves the whole test, so the cases after a silent one are not run.
        ASSERT_FALSE(shown.errors.empty()) << c.name;
        // Later messages are ignored: they may just follow from the first one.
        EXPECT_EQ(Narrow(shown.errors[0]), Narrow(c.error)) << c.name;
    }
}

TEST(Language, LastErrorHoldsMessageAndLine)
{
    Root();
    // The fault is in the second line, between two valid ones, so the test can tell the reported
    // line from its neighbours and see whether the third still runs.
    WriteFile("e.bas", "x = 1\ny = zz\nprint 2\n");
    Shown shown;
    CBoxRecorder rec(shown);
    COrvaBasic basic;
    // Before the first run there is no last error, so the text found later must come from this
    // script.
    EXPECT_TRUE(basic.GetLastError().IsEmpty());
    // A script that stops on an error still counts as executed; the return value says that the
    // file could be loaded, and the error itself has to be read from GetLastError.
    EXPECT_TRUE(basic.ExecuteProgram(L"\\e.bas"));
    std::wstring last = static_cast<LPCTSTR>(basic.GetLastError());
    // The message comes first and ends in a line feed: "Undefined variable" has 18 characters, and
    // the line feed makes 19. Changing the message means changing this length too.
    EXPECT_EQ(last.substr(0, 19), L"Undefined variable\n");
    // The source line is searched for instead of compared at a fixed place, so text between the
    // message and the line does not break the test.
    EXPECT_NE(last.find(L"y = zz"), std::wstring::npos);
    EXPECT_TRUE(shown.output.empty()); // Cancel ended the script before the print
}

TEST(Language, OkContinuesAfterAnError)
{
    // The second argument has the error answered with OK instead of Cancel. The failing assignment
    // is given up and the script goes on with the next statement, so there is one error and the
    // print still happens.
    Shown shown = RunScript("x = y\nprint \"after\"\n", true);
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.output), "after\n");
}

TEST(Language, MissingFileIsNotLoaded)
{
    Root();
    Shown shown;
    CBoxRecorder rec(shown, true);
    COrvaBasic basic;
    // This is the case where ExecuteProgram returns false: no program was loaded, unlike a script
    // that loads and then fails while running.
    EXPECT_FALSE(basic.ExecuteProgram(L"\\no_such_script.bas"));
    ASSERT_EQ(shown.errors.size(), 1u);
    // A file that cannot be opened gets the same message as a failed load, so the text mentions
    // memory although the file is simply absent.
    EXPECT_EQ(Narrow(shown.errors[0]), "Not enough memory to load source file");
}

// Tries two ways out, an absolute host path and a relative path that steps up one directory. Both
// must be refused before anything runs.
TEST(Language, ScriptsCannotLeaveTheDeviceRoot)
{
    // The script is placed beside the root directory, so that one ".." step from the root would
    // reach it. It has to exist, or a false result could merely mean that there was nothing to
    // load.
    Root();
    std::filesystem::path outside = Root().parent_path() / "orvabasic_outside.bas";
    {
        // The inner scope closes the stream, so the text is on disk before the interpreter is
        // asked for the file.
        std::ofstream out(outside);
        // The script prints something, so that an empty output below shows that it was not run.
        out << "print 1\n";
    }
    Shown shown;
    CBoxRecorder rec(shown, true);
    COrvaBasic basic;
    // The full host path, converted from UTF-8 because ExecuteProgram takes wide text.
    std::wstring host = DevicePath::Utf8ToWide(outside.string());
    EXPECT_FALSE(basic.ExecuteProgram(host.c_str()));
    EXPECT_FALSE(basic.ExecuteProgram(L"..\\orvabasic_outside.bas"));
    EXPECT_TRUE(shown.output.empty());
    // The file lies outside the test root, so the test removes it itself. The checks above are
    // EXPECTs, which do not leave the function, so this line is reached even when one of them
    // fails.
    std::filesystem::remove(outside);
}

// The flag is read on both sides of the run, so the test shows that the statement set it and that
// it was not on from the start.
TEST(Language, StayResidentIsReported)
{
    Root();
    WriteFile("r.bas", "stayresident\n");
    COrvaBasic basic;
    EXPECT_FALSE(basic.IsResident());
    EXPECT_TRUE(basic.ExecuteProgram(L"\\r.bas"));
    // The flag outlasts the run: ExecuteProgram has already returned, and the host can still ask
    // whether the script wants to stay loaded for its events.
    EXPECT_TRUE(basic.IsResident());
}
