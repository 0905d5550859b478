// The waypoint grid rules file: writing and reading back, hand-written files of other versions
// of the writer, and hostile files.
#include "TestPaths.h"
#include "maptools/GridRulesFile.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Converts to UTF-8 so that failure messages can be streamed as ordinary narrow text. The length
// is passed explicitly, so the conversion does not depend on a terminator.
std::string Narrow(const CString& text)
{
    return CodePage::WideToUtf8(std::wstring_view(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())));
}

// Collects the messages in the order they arrive, which lets the tests check both their wording
// and their sequence.
struct Messages
{
    std::vector<CString> texts;
    GridMessageFn Fn()
    {
        // The function captures this, so the Messages object must outlive every use of it and must
        // not be moved in the meantime.
        return [this](const CString& t) { texts.push_back(t); };
    }
    bool Has(const wchar_t* part) const
    {
        for (const CString& t : texts)
            if (t.Find(part) >= 0)
                return true;
        return false;
    }
};

// Splits at LF and drops it. The rest after the last LF is always added, so "a\n" becomes "a" and
// an empty line, and an empty text becomes one empty line. A CR would stay in its line.
std::vector<CString> SplitLines(const CString& text)
{
    std::vector<CString> lines;
    CString cur;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] == L'\n')
        {
            lines.push_back(cur);
            cur.Empty();
        }
        else
            cur += text[i];
    }
    lines.push_back(cur);
    return lines;
}

std::vector<CString> FixtureLines(const char* name)
{
    std::ifstream in(std::string(ORVA_TEST_DATA) + "/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each byte becomes one wide character without any decoding, so a fixture has to be plain
    // ASCII to come through as written. A file that cannot be opened gives no bytes and ends up as
    // a single empty line.
    std::wstring wide(bytes.begin(), bytes.end());
    return SplitLines(CString(wide.c_str()));
}

// The four numbers all differ, so two attributes swapped in writing or reading would show up, and
// the negative weight checks that the sign survives. The pattern fields are left as the CGridRule
// constructor sets them.
CGridRule MakeRule(const wchar_t* description, short type, short placement)
{
    CGridRule r;
    r.m_strDescription = description;
    r.m_nType = type;
    r.m_nPlacement = placement;
    r.m_nIcon = 4;
    r.m_nWeight = -3;
    r.m_nEvery = 2;
    r.m_nPercent = 75;
    return r;
}
} // namespace

TEST(RulesFile, WritesTheDocumentedLayout)
{
    // Only three fields are set here. Area 900, height and width 30 and the unit Meters in the
    // expected text are the defaults of CGridSetup, so changing a default breaks this test.
    CGridSetup setup;
    setup.angle = 30;
    setup.gridType = 1;
    setup.gridLines = true;
    CGridRule pattern = MakeRule(L"P", CGridRule::TypePattern, CGridRule::PlaceUnaligned);
    pattern.m_nPatternWidth = 2;
    pattern.m_nPatternHeight = 1;
    // The outer list holds the rows and the inner one the cells, so the single row of two matches
    // height 1 and width 2. Each cell is written with a comma after it, the last one too, hence
    // "1,0,".
    pattern.m_Rows = {{1, 0}};
    Messages msgs;
    const CString text = ComposeGridRulesText(setup, {&pattern}, msgs.Fn());
    // The whole text is compared, so tabs, the blank before each ">", the empty line before the
    // closing tag and the spelling "unalligned" are all part of the format. Tidying any of them
    // would change the files.
    EXPECT_EQ(text, CString(L"<VERSION ver=\"1\">\n"
                            L"<GRIDSETUP angle=\"30.000000\" area=\"900.000000\" height=\"30.000000\" width=\"30.000000\""
                            L" gridtype=\"hexagon\" units=\"Meters\" gridlines=\"yes\" >\n"
                            L"\t<RULE icon=\"4\" weight=\"-3\" every=\"2\" percent=\"75\" ignoreweight=\"no\" type=\"pattern\""
                            L" placement=\"unalligned\" >\n"
                            L"\t\t<DESCRIPTION>P</DESCRIPTION>\n"
                            L"\t\t<PATTERN width=\"2\" height=\"1\" offset=\"0\" type=\"vertical\" >\n"
                            L"\t\t\t<ROW>1,0,</ROW>\n"
                            L"\t\t</PATTERN>\n"
                            L"\t</RULE>\n"
                            L"\n</GRIDSETUP>"));
    EXPECT_TRUE(msgs.texts.empty());
}

TEST(RulesFile, RoundTripKeepsOrderValuesEscapesAndNonAnsiText)
{
    CGridSetup setup;
    // 12.25 and 625 are exact in binary and fit into six decimals, so they come back from the text
    // without rounding.
    setup.angle = 12.25;
    setup.area = 625;
    setup.height = 25;
    setup.width = 25;
    setup.unit = 2;
    // The reader works line by line, so a raw line feed would break the description in two. The
    // markup characters would likewise be mistaken for tags, and both have to be escaped on the
    // way out.
    CGridRule r1 = MakeRule(L"R1 <a & b>\nsecond line", CGridRule::TypeEvery, CGridRule::PlaceCentered);
    CGridRule r2 = MakeRule(L"R2 \x0141\x00f3d\x017a", CGridRule::TypeAll, CGridRule::PlaceRandom);
    r2.m_bIgnoreWeight = true;
    CGridRule r3 = MakeRule(L"R3", CGridRule::TypePattern, CGridRule::PlaceUnaligned);
    // A pattern of three columns and two rows, with different rows, so that exchanged dimensions
    // or reordered rows would be noticed.
    r3.m_nPatternWidth = 3;
    r3.m_nPatternHeight = 2;
    r3.m_nPatternOffset = 1;
    r3.m_nPatternOrientation = 1;
    r3.m_Rows = {{1, 0, 1}, {0, 1, 0}};
    Messages msgs;
    const CString path = L"\\rules_roundtrip.wgr";
    ASSERT_TRUE(WriteGridRulesFile(path, setup, {&r1, &r2, &r3}, msgs.Fn()));
    // Text outside the ANSI code page makes the file UTF-8 behind its byte-order mark.
    std::filesystem::path host;
    // ToHost turns the device path into the one the host uses, so the test can look at the raw
    // bytes and not only at what the reader makes of them.
    ASSERT_TRUE(DevicePath::ToHost(path, host));
    std::ifstream in(host, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(bytes.find("<a"), std::string::npos);
    EXPECT_NE(bytes.find("R1 &lt;a &amp; b&gt;&#10;second line</DESCRIPTION>"), std::string::npos);

    CGridSetup back;
    std::vector<std::unique_ptr<CGridRule>> rules;
    // The loaded rules are compared by index below, so this also checks that the file keeps the
    // order in which they were passed.
    ASSERT_EQ(LoadGridRulesFile(path, back, rules, msgs.Fn()), GRR_LOADED);
    EXPECT_TRUE(msgs.texts.empty()) << (msgs.texts.empty() ? "" : Narrow(msgs.texts[0]));
    EXPECT_DOUBLE_EQ(back.angle, 12.25);
    EXPECT_DOUBLE_EQ(back.area, 625);
    EXPECT_EQ(back.unit, 2);
    EXPECT_EQ(back.gridType, 0);
    EXPECT_FALSE(back.gridLines);
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0]->m_strDescription, r1.m_strDescription);
    EXPECT_EQ(rules[1]->m_strDescription, r2.m_strDescription);
    EXPECT_TRUE(rules[1]->m_bIgnoreWeight);
    EXPECT_EQ(rules[1]->m_nPlacement, CGridRule::PlaceRandom);
    EXPECT_EQ(rules[2]->m_nPlacement, CGridRule::PlaceUnaligned);
    EXPECT_EQ(rules[2]->m_nType, CGridRule::TypePattern);
    EXPECT_EQ(rules[2]->m_Rows, r3.m_Rows);
    EXPECT_EQ(rules[2]->m_nPatternOffset, 1);
    EXPECT_EQ(rules[2]->m_nPatternOrientation, 1);
    for (const auto& r : rules)
    {
        EXPECT_EQ(r->m_nIcon, 4);
        EXPECT_EQ(r->m_nWeight, -3);
        EXPECT_EQ(r->m_nEvery, 2);
        EXPECT_EQ(r->m_nPercent, 75);
    }
    // Plain text stays in the ANSI code page without a mark.
    ASSERT_TRUE(WriteGridRulesFile(path, setup, {&r1}, msgs.Fn()));
    // The second write went to the same path, so the file must now begin with the new text and
    // nothing of the earlier mark may be left in front of it.
    std::ifstream in2(host, std::ios::binary);
    const std::string ansi((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ansi.substr(0, 8), "<VERSION");
}

TEST(RulesFile, LongRuleTextIsSkippedAtFiveHundredTwelveCharacters)
{
    // The RULE line, LF and DESCRIPTION line of this rule come to 97 characters plus the text.
    CGridRule probe = MakeRule(L"", CGridRule::TypeAll, CGridRule::PlaceCentered);
    Messages none;
    const CString empty = ComposeGridRulesText(CGridSetup(), {&probe}, none.Fn());
    // Measures everything the rule takes up apart from its text, from the tab before RULE to the
    // end of the closing tag, whose 14 characters are added to its position. Measuring it keeps
    // the test valid if an attribute changes its width.
    const int fixed = empty.Find(L"</DESCRIPTION>") + 14 - empty.Find(L"\t<RULE");
    CGridRule fits = probe, tooLong = probe;
    // These come to 511 and 512 characters in total, so the first is the longest rule that is
    // still written and the second the shortest that is skipped.
    fits.m_strDescription = CString(L'x', 511 - fixed);
    tooLong.m_strDescription = CString(L'y', 512 - fixed);
    Messages msgs;
    const CString text = ComposeGridRulesText(CGridSetup(), {&fits, &tooLong, &fits}, msgs.Fn());
    // Only the middle rule is reported, and as Rule 1, because the numbering starts at 0.
    ASSERT_EQ(msgs.texts.size(), 1u);
    EXPECT_EQ(msgs.texts[0], CString(L"Rule 1 was greater than 512 characters and will be skiped, please shorten your "
                                     L"description and try again."));
    std::vector<std::unique_ptr<CGridRule>> rules;
    CGridSetup setup;
    // Reading the text back shows that the skipped rule left no half-written lines behind.
    EXPECT_EQ(ReadGridRulesLines(SplitLines(text), setup, rules, msgs.Fn()), GRR_LOADED);
    EXPECT_EQ(rules.size(), 2u);
}

TEST(RulesFile, HandWrittenFileOfTheOldWriter)
{
    Messages msgs;
    CGridSetup setup;
    std::vector<std::unique_ptr<CGridRule>> rules;
    ASSERT_EQ(ReadGridRulesLines(FixtureLines("handwritten.wgr"), setup, rules, msgs.Fn()), GRR_LOADED);
    // "Square" with a capital reads as hexagon, "meters" finds "Meters".
    EXPECT_EQ(setup.gridType, 1);
    EXPECT_EQ(setup.unit, 7);
    EXPECT_TRUE(setup.gridLines);
    EXPECT_DOUBLE_EQ(setup.angle, 12.5);
    ASSERT_EQ(rules.size(), 3u);
    const CGridRule& a = *rules[0];
    EXPECT_EQ(a.m_nWeight, 5); // "5x" reads as 5 without a message
    EXPECT_TRUE(a.m_bIgnoreWeight);
    EXPECT_EQ(a.m_nPlacement, CGridRule::PlaceUnaligned);
    EXPECT_EQ(a.m_nPatternOrientation, 1);
    EXPECT_EQ(a.m_nPatternOffset, 1);
    const std::vector<std::vector<unsigned char>> rows{{1, 0, 1}, {0, 1, 0}};
    EXPECT_EQ(a.m_Rows, rows);
    EXPECT_EQ(a.m_strDescription, CString(L"Plot A"));
    EXPECT_EQ(rules[1]->m_nPlacement, CGridRule::PlaceRandom); // "zigzag"
    EXPECT_EQ(rules[1]->m_nType, CGridRule::TypeEvery);
    EXPECT_EQ(rules[2]->m_nType, CGridRule::TypeAll); // "other"
    EXPECT_EQ(rules[2]->m_nPercent, 0);               // percent 0 stays
    // Unknown words fall back without a message: "zigzag" gives PlaceRandom and "other" gives
    // TypeAll. Together with the weight "5x" that makes a whole file of odd input that still loads
    // silently.
    EXPECT_TRUE(msgs.texts.empty());
}

TEST(RulesFile, VersionSetupAndNumberMessages)
{
    // Each row gives the first two lines of a file, the result and the exact messages in order.
    // "1x" yields two of them, since the failed number becomes 0 and 0 is then refused as a
    // version.
    struct Case
    {
        const wchar_t* first;
        const wchar_t* second;
        int result;
        std::vector<const wchar_t*> messages;
    } cases[] = {
        {L"<VERSION ver=\"2\">", L"", GRR_BAD_VERSION, {L"Version number is unsupported!"}},
        {L"<VERSION ver=\"1x\">", L"", GRR_BAD_VERSION,
         {L"Falure to parse ver defaulting to zero.", L"Version number is unsupported!"}},
        {L"<VERSION ver=\"1\"", L"", GRR_NO_VERSION, {L"Could not find the Version tag"}},
        {L"<VERSION ver=\"1\">", L"<GRIDSETUP angle=\"1\"", GRR_NO_SETUP, {L"Could not find the Gridsetup tag"}},
        {L"<VERSION ver=\"1\">",
         L"<GRIDSETUP angle=\"5x\" area=\"1\" height=\"1\" width=\"1\" gridtype=\"square\" units=\"Feet\" gridlines=\"no\" >",
         GRR_LOADED,
         {L"Falure to parse angle defaulting to zero."}},
    };
    for (const Case& c : cases)
    {
        Messages msgs;
        CGridSetup setup;
        // A start value that no row contains. If it is still 99 afterwards, the failed load left
        // the setup alone; in the row that loads, the unreadable "5x" has replaced it with 0.
        setup.angle = 99;
        std::vector<std::unique_ptr<CGridRule>> rules;
        EXPECT_EQ(ReadGridRulesLines({c.first, c.second}, setup, rules, msgs.Fn()), c.result) << Narrow(c.first);
        // Stops on a different count, because the loop below indexes both lists by the expected
        // length.
        ASSERT_EQ(msgs.texts.size(), c.messages.size()) << Narrow(c.first);
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(msgs.texts[i], CString(c.messages[i]));
        EXPECT_DOUBLE_EQ(setup.angle, c.result == GRR_LOADED ? 0.0 : 99.0);
    }
}

TEST(RulesFile, PatternRowsOfTheWrongWidthOrWithOtherCharacters)
{
    // Everything up to the first row is valid and promises three columns and one row, so whatever
    // goes wrong comes from the row added by each case: too few cells, a foreign character or no
    // closing tag.
    const CString head = L"<VERSION ver=\"1\">\n<GRIDSETUP angle=\"0\" area=\"1\" height=\"1\" width=\"1\" "
                         L"gridtype=\"square\" units=\"Meters\" gridlines=\"no\" >\n"
                         L"\t<RULE icon=\"0\" weight=\"0\" every=\"1\" percent=\"100\" ignoreweight=\"no\" "
                         L"type=\"pattern\" placement=\"centered\" >\n\t\t<DESCRIPTION>d</DESCRIPTION>\n"
                         L"\t\t<PATTERN width=\"3\" height=\"1\" offset=\"0\" type=\"vertical\" >\n";
    struct Case
    {
        const wchar_t* row;
        const wchar_t* message;
    } cases[] = {
        {L"\t\t\t<ROW>1,0,</ROW>", L"Pattern Row not the expected width! string indicates 2 col, var 3"},
        {L"\t\t\t<ROW>1,x,1,</ROW>", L"Pattern Row contained unexpected character!"},
        {L"\t\t\t<ROW>1,0,1,", L"Could not find an expected Row tag!"},
    };
    for (const Case& c : cases)
    {
        Messages msgs;
        CGridSetup setup;
        std::vector<std::unique_ptr<CGridRule>> rules;
        const CString text = head + c.row + L"\n\t\t</PATTERN>\n\t</RULE>\n\n</GRIDSETUP>";
        // A refused rule does not fail the file. The result is still GRR_LOADED, so a caller has
        // to look at the messages to learn that a rule is gone.
        EXPECT_EQ(ReadGridRulesLines(SplitLines(text), setup, rules, msgs.Fn()), GRR_LOADED);
        // At least two messages are needed: first the one about the row, then the refusal of the
        // rule. The check also guards the access to texts[0].
        ASSERT_GE(msgs.texts.size(), 2u);
        EXPECT_EQ(msgs.texts[0], CString(c.message));
        // The rule with a broken pattern is refused rather than handed to the grid engine.
        EXPECT_TRUE(msgs.Has(L"Rule 0 cannot be used"));
        EXPECT_TRUE(rules.empty());
    }
}

TEST(RulesFile, HostileFilesEndWithoutHangingAndRefuseUnusableRules)
{
    Messages msgs;
    CGridSetup setup;
    std::vector<std::unique_ptr<CGridRule>> rules;
    ASSERT_EQ(ReadGridRulesLines(FixtureLines("hostile.wgr"), setup, rules, msgs.Fn()), GRR_LOADED);
    // every="0", a pattern rule without PATTERN, a zero-wide pattern and a pattern that promises
    // 30000 rows are refused; the usable rule stays with its percent -5 raised to 0; reading stops
    // at the RULE line without ">".
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->m_strDescription, CString(L"kept"));
    EXPECT_EQ(rules[0]->m_nPercent, 0);
    // The numbers in these messages count the rules as they stand in the file, refused ones
    // included. They are not indexes into the rules vector, which holds just one rule here.
    EXPECT_TRUE(msgs.Has(L"Rule 0 cannot be used (every 0)"));
    EXPECT_TRUE(msgs.Has(L"Rule 1 cannot be used (pattern of 0 x 0 cells)"));
    EXPECT_TRUE(msgs.Has(L"Rule 2 cannot be used (pattern of 0 x 2 cells)"));
    EXPECT_TRUE(msgs.Has(L"Rule 3 cannot be used (1 pattern rows where 30000 are needed)"));
    // The broken RULE line ends the reading with a message, but the rule accepted before it is
    // kept and the file still counts as loaded.
    EXPECT_TRUE(msgs.Has(L"Could not find the RuleSetup tag"));

    // A rule whose closing tag never comes is returned as read after 100 lines.
    std::vector<CString> lines{L"<VERSION ver=\"1\">",
                               L"<GRIDSETUP angle=\"0\" area=\"1\" height=\"1\" width=\"1\" gridtype=\"square\" "
                               L"units=\"Meters\" gridlines=\"no\" >",
                               L"<RULE icon=\"0\" weight=\"0\" every=\"1\" percent=\"100\" ignoreweight=\"no\" "
                               L"type=\"all\" placement=\"centered\" >"};
    // 200 lines are well past the limit of 100, so the reader has to give up by its own count and
    // not because the input has run out.
    for (int i = 0; i < 200; ++i)
        lines.push_back(L"junk");
    Messages more;
    // Cleared so that the count below belongs to this call alone.
    rules.clear();
    EXPECT_EQ(ReadGridRulesLines(lines, setup, rules, more.Fn()), GRR_LOADED);
    EXPECT_EQ(rules.size(), 1u);
    EXPECT_TRUE(more.Has(L"Have gone long past where a </RULE> was expected in file Parseing of Rule stopped. "));

    // A very long description and attributes missing from their lines.
    std::vector<CString> odd{L"<VERSION ver=\"1\">", L"<GRIDSETUP >", L"<RULE >",
                             CString(L"<DESCRIPTION>") + CString(L'z', 100000) + L"</DESCRIPTION>", L"</RULE>"};
    Messages oddMsgs;
    rules.clear();
    EXPECT_EQ(ReadGridRulesLines(odd, setup, rules, oddMsgs.Fn()), GRR_LOADED);
    ASSERT_EQ(rules.size(), 1u);
    // The limit of 512 characters applies when a rule is written, not when it is read, so this
    // text arrives in full.
    EXPECT_EQ(rules[0]->m_strDescription.GetLength(), 100000);
    // A missing every reads as 0, and the rule is kept all the same: its type falls back to
    // TypeAll. A pattern or every rule cannot be assumed to get the same treatment.
    EXPECT_EQ(rules[0]->m_nEvery, 0);
    EXPECT_EQ(rules[0]->m_nType, CGridRule::TypeAll);
    EXPECT_EQ(setup.unit, 0);
}

TEST(RulesFile, AttributeAndNumberReaders)
{
    int pos = 0;
    CString value;
    EXPECT_TRUE(FindAttribute(L"<X a=\"1\" b=\"two\">", L"b", pos, value));
    EXPECT_EQ(value, CString(L"two"));
    int v = 0;
    // Leading blanks are skipped and reading stops at the first character that is not a digit, but
    // there must be a number to begin with, so "x1" fails.
    EXPECT_TRUE(GetIntValue(L"  -42abc", v));
    EXPECT_EQ(v, -42);
    EXPECT_FALSE(GetIntValue(L"x1", v));
    // This value still fits a 32-bit int, yet it is refused just like one that is far out of
    // range.
    EXPECT_FALSE(GetIntValue(L"2147483647", v));
    EXPECT_FALSE(GetIntValue(L"-99999999999", v));
    double d = 0;
    EXPECT_TRUE(ParseDoubleValue(L"1.0", d));
    // Stricter than GetIntValue: the whole text has to be a number, so the trailing x in "5x"
    // makes it fail where the integer reader would return 5. Empty text and "nan" are refused too.
    EXPECT_FALSE(ParseDoubleValue(L"5x", d));
    EXPECT_FALSE(ParseDoubleValue(L"nan", d));
    EXPECT_FALSE(ParseDoubleValue(L"", d));
    // The input already contains "&amp;", so the ampersand itself has to be escaped as well;
    // otherwise this part would come back as a bare "&". CR and LF must both survive.
    EXPECT_EQ(UnescapeRuleText(EscapeRuleText(L"a<b>&c\r\nd&amp;")), CString(L"a<b>&c\r\nd&amp;"));
    // An ampersand that starts no known escape is left as it is, so descriptions written without
    // escaping keep their text.
    EXPECT_EQ(UnescapeRuleText(L"old & plain"), CString(L"old & plain"));
}
