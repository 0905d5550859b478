// Scripts that are cut short, random or hostile end with the interpreter's own errors: no crash,
// no hang (runs are bounded in statements), and no reads of missing format arguments.
#include "BasicTestUtil.h"

#include <cstring>
#include <random>

using namespace basictest;

namespace
{
// The array becomes 0, 2, 4, so s gets its "!"; f(2) gives 4, and the loop counts y up to 10.
const char* kWhole =
    "dim a[3]\ntype pt\nx as double\nendtype\ndim p as pt\nfor i = 0 to 2\na[i] = i * 2\nnext\n"
    "s = \"text\"\nif a[2] = 4 then\ns = s + \"!\"\nelse\ns = \"\"\nendif\ny = f(a[1])\n"
    "do while y < 10\ny = y + 1\nloop\nprint s; y; p.x\nend\nfunction f(n)\nf = n * n\nendfunction\n";
}

TEST(BadInput, EveryTruncationOfAScriptEnds)
{
    for (std::size_t n = 0; n <= std::strlen(kWhole); n += 3)
        RunScript(std::string(kWhole, n));
    // The uncut script must work, or the cuts would not be testing a valid program.
    Shown whole = RunScript(kWhole);
    EXPECT_EQ(Narrow(whole.output), "text!10.0000000.000000\n");
}

TEST(BadInput, RandomScriptsEnd)
{
    // The fixed seed gives the same 60 scripts on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    const std::string alphabet = "ab1 =+-*/^%()[]\"#:,;.\n\r\tifthenelseendifforto nextdowhileloopprintdim";
    for (int i = 0; i < 60; ++i)
    {
        std::string script;
        int length = static_cast<int>(random() % 120);
        // About one character in five is an arbitrary byte, zero included; the others come singly
        // from the alphabet, so keywords form only by chance.
        for (int k = 0; k < length; ++k)
            script += (random() % 5 == 0) ? static_cast<char>(random() % 256)
                                          : alphabet[random() % alphabet.size()];
        RunScript(script, true);
    }
}

TEST(BadInput, EndlessScriptsStopAtTheStepBound)
{
    // A jump to itself, a condition that stays true, a loop counter set back each time, and a
    // handler that throws its own event again.
    const char* endless[] = {"a:\ngoto a\n", "do while 1 = 1\nloop\n", "for i = 1 to 2\ni = 0\nnext\n",
                             "event create OnX h\nthrow OnX(1)\nend\nsub h(v)\nthrow OnX(v)\nendsub\n"};
    for (const char* s : endless)
        RunScript(s, true, "t.bas", 5000);
}

TEST(BadInput, HostileFormatPatterns)
{
    struct Case
    {
        const char* call;
        const wchar_t* text;
    };
    // There is one value, and the first usable conversion takes it; later ones stay as text, as
    // does a width or precision given as "*".
    const Case cases[] = {
        {"format(1, \"%s%s%s\")", L"1.000000%s%s"},
        {"format(7, \"%n|%d\")", L"%n|7"},
        {"format(2, \"%*d\")", L"%*d"},
        {"format(2, \"%.*f\")", L"%.*f"},
        {"format(5, \"%%%d%%\")", L"%5%"},
        {"format(\"ab\", \"%d %s\")", L"0 %s"},
        {"format(65, \"%c\")", L"A"},
        {"format(255, \"%x\")", L"ff"},
        {"format(1, \"no conversion\")", L"no conversion"},
        {"format(1, \"%\")", L"%"},
        {"format(1, \"%ld\")", L"1"},
    };
    for (const Case& c : cases)
    {
        Shown shown = RunScript(std::string("x = ") + c.call + "\nprint x\n");
        EXPECT_EQ(Narrow(shown.output), Narrow(c.text) + "\n") << c.call;
    }
    Shown big = RunScript("x = format(1, \"%99999999d\")\ny = len(x)\nprint y\n");
    EXPECT_EQ(Narrow(big.output), "100000\n"); // widths are bounded
}

TEST(BadInput, HugeSizesAreRefused)
{
    // The doubling loop would reach 8 * 2^30 characters, over 8 billion.
    const char* cases[] = {"dim a[99999999999]\n", "x = repeat(\"ab\", 2000000000)\n",
                           "s = \"abcdefgh\"\nfor i = 1 to 30\ns = s + s\nnext\n"};
    for (const char* s : cases)
    {
        Shown shown = RunScript(s);
        // Exactly one, because the box is answered with Cancel, which ends the script.
        EXPECT_EQ(shown.errors.size(), 1u) << s;
    }
}
