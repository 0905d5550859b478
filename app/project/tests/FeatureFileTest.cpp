// Feature-code files: hand-written files of the current and an older version read into the
// feature library, and libraries written and read back field by field.
#include "TestPaths.h"
#include "DocTestUtil.h"
#include "project/CFeatureFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <iterator>
#include <algorithm>
#include <fstream>

using namespace doctest;

namespace
{
// Returns the device path of the copy, "\data\features_v32.fea" for "features_v32.fea", while the
// copy itself goes through the host path of the same file.
CString DataFile(const char* name)
{
    // The fixtures are copied into the device root, where the program reads its files.
    const std::string target = std::string("data/") + name;
    // Overwriting lets one test ask for the same fixture twice, as the version 3.2 test does for
    // Read and then GetFileVersion.
    std::filesystem::copy_file(std::string(ORVA_TEST_DATA) + "/" + name, projtest::HostPath(target),
                               std::filesystem::copy_options::overwrite_existing);
    return CString(("\\data\\" + std::string(name)).c_str());
}

// Gives null when the name isn't in the library, because type then keeps its starting value. The
// tests pass names in other letter cases on purpose: the lookup ignores case.
CFeatureType* Get(const CFeatureFile& file, const wchar_t* name)
{
    CFeatureType* type = nullptr;
    file.m_mapFeatures.Lookup(name, type);
    return type;
}

// Turns a CString into a standard string, so that comparisons go by content and a failed one can
// print both texts.
std::wstring W(const CString& s)
{
    return std::wstring(static_cast<LPCTSTR>(s));
}
} // namespace

class FeatureFileTest : public ::testing::Test
{
protected:
    // Built anew for each test, so messages and answers never carry over from one test to the
    // next.
    AppFixture app;
};

TEST_F(FeatureFileTest, ReadsAVersion32File)
{
    CFeatureFile file;
    ASSERT_TRUE(file.Read(DataFile("features_v32.fea"), false));
    EXPECT_DOUBLE_EQ(file.GetVersion(), 3.2);
    EXPECT_EQ(file.m_lstUnits, (std::vector<CString>{L"Meters", L"Feet"}));
    // The comma in "Pole, wooden" belongs to the name, although commas also separate the fields of
    // a line. The list keeps the features in file order and with their original letter case.
    EXPECT_EQ(file.m_arrOrder, (std::vector<CString>{L"Pole, wooden", L"Road"}));
    CFeatureType* pole = Get(file, L"pole, WOODEN");
    ASSERT_TRUE(pole);
    EXPECT_EQ(pole->m_nKind, 1);
    EXPECT_EQ(W(pole->m_strText2), L"note");
    EXPECT_EQ(pole->m_nIconSymbol, 4);
    EXPECT_EQ(pole->m_crColor, 255u);
    EXPECT_EQ(pole->m_nSymbolStyle, 33);
    EXPECT_EQ(pole->m_nSymbolSize, 5);
    EXPECT_EQ(pole->m_nLineWidth, 2);
    EXPECT_EQ(pole->m_nDisplayMode, 1);
    EXPECT_EQ(pole->m_bLabel, 1);
    EXPECT_EQ(W(pole->m_strLabelAttribute), L"Height:");
    ASSERT_EQ(pole->m_Attributes.size(), 4u);

    const CAttributeDef* owner = pole->m_Attributes[0];
    EXPECT_EQ(owner->m_nKind, 1u);
    EXPECT_EQ(owner->m_nMaxLength, 40);
    EXPECT_EQ(W(owner->m_strDefault), L"City, County");

    const CAttributeDef* height = pole->m_Attributes[1];
    EXPECT_EQ(height->m_nKind, 2u);
    EXPECT_EQ(height->m_nDecimals, 2u);
    EXPECT_EQ(height->m_dMax, 100.0);
    EXPECT_EQ(height->m_dMin, 0.0);
    // The file gives one default, and the current and last values start out equal to it.
    EXPECT_EQ(height->m_dDefault, 12.5);
    EXPECT_EQ(height->m_dCurrent, 12.5);
    EXPECT_EQ(height->m_dLast, 12.5);
    EXPECT_EQ(height->m_nUnit, 1); // stored as unit number 2
    EXPECT_EQ(height->m_dIncrement, 0.5);
    EXPECT_TRUE(height->IsValueRequired());
    // This flag sits on the feature type, not on the attribute. It is set here along with the
    // increment of 0.5 that the height attribute carries.
    EXPECT_EQ(pole->m_bHasIncrement, 1);

    const CAttributeDef* status = pole->m_Attributes[2];
    EXPECT_EQ(status->m_nKind, 3u);
    ASSERT_EQ(status->m_Items.GetItemCount(), 2);
    // Defaults are positions counted from zero, so 1 picks "Bad", the second item.
    EXPECT_EQ(status->m_Items.m_nDefault, 1);
    EXPECT_EQ(W(status->m_Items.m_Items[1]->m_strName), L"Bad");
    ASSERT_EQ(status->m_Items.m_Items[1]->m_SubItems.GetItemCount(), 2);
    EXPECT_EQ(W(status->m_Items.m_Items[1]->m_SubItems.m_Items[1]->m_strName), L"Broken");
    EXPECT_EQ(status->m_Items.m_Items[1]->m_SubItems.m_nDefault, 0);
    // Each item has its own list of sub-items with its own default; -1 means that none is chosen.
    EXPECT_EQ(status->m_Items.m_Items[0]->m_SubItems.m_nDefault, -1);
    // Item codes attach to the attribute and, shared, to each item.
    ASSERT_EQ(status->GetItemCodeCount(), 2);
    EXPECT_EQ(W(status->m_Items.m_Codes[1]->m_strItem), L"Bad");
    EXPECT_EQ(W(status->m_Items.m_Codes[1]->m_strCode), L"B");
    // This compares pointers, not texts: the item's sub-list holds the very same code object as
    // the attribute's list. Code that frees these lists must release each object once, and a
    // change made through one list shows in the other.
    EXPECT_EQ(status->m_Items.m_Items[0]->m_SubItems.m_Codes.front(), status->m_Items.m_Codes.front());
    // Item and sub-item are checked as a pair: "Leaning" has to be found among the sub-items of
    // "Bad".
    EXPECT_TRUE(CFeatureType::HasMenuValue(status, L"Bad", L"Leaning"));
    EXPECT_FALSE(CFeatureType::HasMenuValue(status, L"bad", L""));

    const CAttributeDef* installed = pole->m_Attributes[3];
    EXPECT_EQ(installed->m_nKind, 4u);
    EXPECT_EQ(installed->m_dDateMax, 100000.0);
    EXPECT_EQ(installed->m_dCreated, 1700000000.0);

    CFeatureType* road = Get(file, L"ROAD");
    ASSERT_TRUE(road);
    // A feature line that ends after the icon keeps the constructor's display settings.
    EXPECT_EQ(road->m_crColor, 0xC0C0C0u);
    EXPECT_EQ(road->m_nSymbolStyle, 32);
    EXPECT_EQ(road->m_nSymbolSize, 3);
    EXPECT_EQ(road->m_nLineWidth, 1);
    EXPECT_EQ(road->m_nDisplayMode, 0);
    EXPECT_EQ(road->m_bLabel, 0);
    // The version can also be read straight from a file, without building a library.
    EXPECT_EQ(CFeatureFile::GetFileVersion(DataFile("features_v32.fea")), 3.2);
}

TEST_F(FeatureFileTest, ReadsAnOlderFileAndReportsUnknownLines)
{
    CFeatureFile file;
    // Unknown lines don't make the read fail. It still returns true, and the lines are described
    // in the text that GetProblems gives.
    ASSERT_TRUE(file.Read(DataFile("features_v25.fea"), false));
    EXPECT_DOUBLE_EQ(file.GetVersion(), 2.5);
    // The feature after a "$f" marker in small letters is free text.
    EXPECT_EQ(file.m_arrOrder, (std::vector<CString>{L"Tree"}));
    CFeatureType* tree = Get(file, L"Tree");
    ASSERT_TRUE(tree);
    // The unknown attribute "Mystery" is reported below but not added, which leaves Species as the
    // only one.
    ASSERT_EQ(tree->m_Attributes.size(), 1u);
    const CAttributeDef* species = tree->m_Attributes[0];
    EXPECT_EQ(W(species->m_strDefault), L"Oak");
    // Code 4 in a file older than 3.0 is the form layout.
    EXPECT_TRUE(species->m_Layout1.m_bPlaced);
    EXPECT_EQ(species->m_Layout1.m_rcLabel.left, 5);
    EXPECT_EQ(species->m_Layout1.m_rcLabel.right, 60);
    EXPECT_EQ(species->m_Layout1.m_rcControl.right, 200);
    EXPECT_EQ(species->m_Layout1.m_nWord1, 7u);
    EXPECT_EQ(species->m_Layout1.m_nWord2, 8u);
    // The old layout code fills the first layout only; the second one stays unplaced.
    EXPECT_FALSE(species->m_Layout2.m_bPlaced);
    const std::wstring problems = W(file.GetProblems());
    EXPECT_NE(problems.find(L"Unknown attribute: Type: 7, Name: Mystery"), std::wstring::npos);
    // An unknown modifier is reported together with the attribute it would have changed, so a user
    // can find the line in the file.
    EXPECT_NE(problems.find(L"Unknown attribute modifier: Type: 2050, Modifies attribute: Species:"),
              std::wstring::npos);
}

TEST_F(FeatureFileTest, VersionLimitsAndMalformedContent)
{
    // One small file and what reading it must give. Note that result is not a plain success flag:
    // a refused file gives false, while a read error gives true together with a message and
    // whatever was read before the error.
    struct Case
    {
        const char* text;
        bool result;
        // Number of features in the library afterwards, counting those kept from before a read
        // error.
        int features;
        const wchar_t* message; // part of the message shown, or null
        // The default of -1 turns the version check off. Zero is a real expectation: it is the
        // version left behind when the version line holds no usable number.
        double version = -1;    // the version read, where the case looks at it
    };
    // Versions above the current 3.2 are still read up to 3.9, while 4.0 and later are refused
    // with the version text quoted as written. Markers are accepted in small letters too. In the
    // case with kind 4, A is kept, B fails and C is never reached, giving one feature. When the
    // error lies among a feature's own attributes, as in the last two cases, that feature is not
    // added either, giving none.
    const Case cases[] = {
        {"$ver:\r\n3.9\r\n$F1\r\nA,0,1,,0,\r\n$end of file\r\n", true, 1, nullptr, 3.9},
        {"$Ver:\r\n4.0\r\n$F1\r\nA,0,1,,0,\r\n", false, 0, L"does not recognize Feature file version 4.0"},
        // The version is the number that begins its line; text behind it is allowed.
        {"$Ver:\r\n  3.1 written by hand\r\n$F1\r\nA,0,1,,0,\r\n$End of File\r\n", true, 1, nullptr, 3.1},
        // A file without its end line was cut short: it is refused, by name, with nothing taken.
        {"$Ver:\r\n3.2\r\n$F1\r\nA,0,1,,0,\r\n$F2\r\nB,0,1,,0,\r\n", false, 0,
         L"ends before its \"$End of File\" line"},
        {"$Ver:\r\n4.5beta\r\n$F1\r\nA,0,1,,0,\r\n", false, 0,
         L"does not recognize Feature file version 4.5beta"},
        // A line without a number, or with one too large to hold, is a read error.
        {"$Ver:\r\nthree\r\n$F1\r\nA,0,1,,0,\r\n", true, 0, L"An error has occurred", 0.0},
        {"$Ver:\r\n1e999\r\n$F1\r\nA,0,1,,0,\r\n", true, 0, L"An error has occurred", 0.0},
        // A kind outside 1..3 ends the read: what came before stays.
        {"$Ver:\r\n3.2\r\n$F1\r\nA,0,1,,0,\r\n$F2\r\nB,0,4,,0,\r\n$F3\r\nC,0,1,,0,\r\n", true, 1,
         L"An error has occurred while reading the Feature file."},
        // Code 2000 and an attribute count beyond the end of the file are read errors too.
        {"$Ver:\r\n3.2\r\n$F1\r\nA,1,1,,0,\r\n2000,\r\n", true, 0, L"An error has occurred"},
        {"$Ver:\r\n3.2\r\n$F1\r\nA,3,1,,0,\r\n1,X:,5,\r\n", true, 0, L"An error has occurred"},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        app.messages.clear();
        // Each case gets its own file, case0.fea, case1.fea and so on, so none can read what
        // another one left.
        const std::string name = "case" + std::to_string(n++) + ".fea";
        // The temporary stream is closed at the end of this statement, so the text is on the disk
        // before Read opens it. Binary mode keeps the CR LF pairs as they are given.
        std::ofstream(projtest::HostPath("data/" + name), std::ios::binary) << c.text;
        CFeatureFile file;
        EXPECT_EQ(file.Read(CString(("\\data\\" + name).c_str()), false), c.result);
        EXPECT_EQ(file.m_mapFeatures.GetCount(), c.features);
        if (c.version >= 0)
        {
            // Both ways of reading the version must agree, also on 0.0 for a line without a usable
            // number.
            EXPECT_DOUBLE_EQ(file.m_dVersion, c.version);
            EXPECT_DOUBLE_EQ(CFeatureFile::GetFileVersion(CString(("\\data\\" + name).c_str())), c.version);
        }
        // A case without an expected text must show no message at all, not merely a different one.
        if (c.message)
            EXPECT_TRUE(app.Shown(c.message));
        else
            EXPECT_TRUE(app.messages.empty());
    }
}

namespace
{
// A library with every attribute kind and modifier, commas in names and texts.
void BuildLibrary(CFeatureFile& file)
{
    // The type is filled in first and handed to the library's map at the end; the attributes are
    // handed to the type one by one in the same way.
    auto* type = new CFeatureType;
    type->m_strName = L"Well, deep";
    type->m_nKind = 3;
    type->m_strText2 = L"second, text";
    type->m_nIconSymbol = 9;
    type->m_crColor = 0x123456;
    type->m_strThemeAttribute = L"Depth, m";
    type->m_nSymbolStyle = 36;
    type->m_nSymbolSize = 12;
    type->m_nLineWidth = 4;
    type->m_nDisplayMode = 2;
    type->m_bLabel = 1;
    type->m_strLabelAttribute = L"Name, short";

    auto* text = new CAttributeDef;
    text->m_strName = L"Name, short";
    text->m_nMaxLength = 17;
    // The doubled comma checks that an empty piece inside a text survives, not just a single
    // separator.
    text->m_strDefault = L"a,b,,c";
    text->m_Layout1.m_bPlaced = TRUE;
    text->m_Layout1.m_rcLabel = {1, 2, 3, 4};
    text->m_Layout1.m_rcControl = {5, 6, 7, 8};
    text->m_Layout1.m_nWord1 = 9;
    // The second layout gets a value but isn't marked as placed. The value must come back all the
    // same.
    text->m_Layout2.m_nWord2 = 10;
    text->m_DataLink.SetMode(1);
    text->m_DataLink.SetDatabaseFile(L"\\data\\wells, 2024.dbf");
    text->m_DataLink.SetFieldName(L"NAME");
    text->m_DataLink.SetPartialMatch(0);
    text->m_DataLink.SetFirstMatch(1);
    text->m_bRequired = 1;
    text->m_Hyperlink.SetLinkState(2);
    text->m_Hyperlink.SetOpenWhenSelected(1);
    text->m_Hyperlink.SetShowBrowseButton(1);
    text->m_Hyperlink.SetViewer(1);
    text->m_Hyperlink.SetOtherProgram(L"viewer, pro");
    text->m_Hyperlink.SetFolder(L"\\data\\photos");
    text->m_Hyperlink.SetFileType(L"jpg");
    text->m_SerialInput.SetUsePort2(true);
    text->m_SerialInput.SetStartsWith2(L"$GP,X");
    // The start text and the delimiters below contain the comma that also separates fields in the
    // file, so they come back whole only if the writer protects them.
    text->m_SerialInput.SetDelimiters2(L",;");
    text->m_SerialInput.SetFieldNumber2(3);
    text->m_bContinuousSerial = 1;
    text->m_strNmeaMnemonic = L"GPGGA";
    text->m_nNmeaField = 6;
    text->m_strNmeaDelimiter = L",";
    text->m_nNmeaHandling = 2;
    text->m_nNmeaSeconds = 30;
    text->m_bNmeaEnabled = 1;
    type->AddAttribute(text);

    // Limits and defaults that the display decimals would round.
    auto* number = new CAttributeDef;
    number->m_nKind = ATTR_KIND_NUMBER;
    number->m_strName = L"Depth, m";
    // With one decimal shown, 3.14159 would be written as 3.1 and the increment -0.05 would lose
    // its value. The comparison afterwards is exact, so the file has to hold the full numbers.
    number->m_nDecimals = 1;
    number->m_dMin = 0.25;
    number->m_dMax = 1e30;
    number->m_dDefault = 3.14159;
    number->m_dCurrent = 3.14159;
    number->m_dLast = 3.14159;
    number->m_dIncrement = -0.05;
    // Units are positions counted from zero in the library's unit list, here "m". In the file they
    // are numbered from one, so 0 is a value that a mix-up of the two would spoil.
    number->m_nUnit = 0;
    // The value kind of the theme is not set here; the reader has to supply it, and
    // ExpectSameAttribute checks that it does.
    number->m_pTheme = new CThemeSettings;
    number->m_pTheme->m_strPath = L"\\data\\depth.thm";
    number->m_pTheme->m_bEnabled = 1;
    number->m_pTheme->m_crFirst = 0xFF0000;
    number->m_pTheme->m_crSecond = 0x00FF00;
    number->m_pTheme->m_nClassBreaks = 5;
    number->m_pTheme->m_dLow = -2.5;
    number->m_pTheme->m_dHigh = 40.25;
    number->m_pTheme->m_bFixedRange = 1;
    type->AddAttribute(number);

    auto* menu = new CAttributeDef;
    menu->m_nKind = ATTR_KIND_MENU;
    menu->m_strName = L"Use";
    for (const wchar_t* name : {L"Water, drinking", L"Irrigation"})
        menu->m_Items.m_Items.push_back(new CMenuItemNode(name));
    menu->m_Items.m_Items[0]->m_SubItems.m_Items.push_back(new CMenuItemNode(L"Town"));
    menu->m_Items.m_Items[0]->m_SubItems.m_Items.push_back(new CMenuItemNode(L"Farm, small"));
    // Picks "Farm, small", the second sub-item. The default of the menu itself, set below, picks
    // "Irrigation".
    menu->m_Items.m_Items[0]->m_SubItems.m_nDefault = 1;
    // "Irrigation" has no sub-items, so there is nothing a default could point to.
    menu->m_Items.m_Items[1]->m_SubItems.m_nDefault = -1;
    menu->m_Items.m_nDefault = 1;
    menu->m_Items.m_Codes.push_back(new CMenuItemCode(L"Use", L"Irrigation", L"2"));
    type->AddAttribute(menu);

    // A menu without items is followed by further attributes on purpose: a reader that expected at
    // least one item would take the date attribute's line for it.
    auto* empty = new CAttributeDef;
    empty->m_nKind = ATTR_KIND_MENU;
    empty->m_strName = L"Empty menu";
    type->AddAttribute(empty);

    auto* date = new CAttributeDef;
    date->m_nKind = ATTR_KIND_DATE;
    date->m_strName = L"Drilled";
    // Only the lower limit is set. The upper one keeps the constructor's value, which must also
    // come back unchanged.
    date->m_dDateMin = 1000.5;
    date->m_dCreated = 1750000000.0;
    type->AddAttribute(date);

    // A plain attribute at the very end shows that the reader was still in step after all the
    // special lines before it.
    auto* tail = new CAttributeDef;
    tail->m_strName = L"Comment:";
    type->AddAttribute(tail);

    // A feature must be entered twice: in the map, which finds it by name, and in the order list,
    // which keeps the sequence.
    file.m_mapFeatures[type->m_strName] = type;
    file.m_arrOrder.push_back(type->m_strName);
    file.m_lstUnits = {L"m", L"ft, US"};
}

// Compares an attribute as written (a) with the same one as read back (b). Numbers are compared
// exactly, not within a tolerance, so lost digits count as a failure. Limits and defaults of
// numbers and dates are looked at only for attributes of that kind.
void ExpectSameAttribute(const CAttributeDef& a, const CAttributeDef& b)
{
    SCOPED_TRACE(W(a.m_strName));
    EXPECT_EQ(a.m_nKind, b.m_nKind);
    EXPECT_EQ(W(a.m_strName), W(b.m_strName));
    EXPECT_EQ(a.m_nMaxLength, b.m_nMaxLength);
    EXPECT_EQ(W(a.m_strDefault), W(b.m_strDefault));
    if (a.m_nKind == ATTR_KIND_NUMBER)
    {
        EXPECT_EQ(a.m_dMin, b.m_dMin);
        EXPECT_EQ(a.m_dMax, b.m_dMax);
        EXPECT_EQ(a.m_dDefault, b.m_dDefault);
        EXPECT_EQ(a.m_dIncrement, b.m_dIncrement);
        EXPECT_EQ(a.m_nDecimals, b.m_nDecimals);
        EXPECT_EQ(a.m_nUnit, b.m_nUnit);
    }
    if (a.m_nKind == ATTR_KIND_DATE)
    {
        EXPECT_EQ(a.m_dDateMin, b.m_dDateMin);
        EXPECT_EQ(a.m_dDateMax, b.m_dDateMax);
        EXPECT_EQ(a.m_dCreated, b.m_dCreated);
    }
    // The loop below uses the item count of a to index both trees, so unequal counts must stop
    // here. The ASSERT leaves only this function; the test goes on with the next attribute.
    ASSERT_EQ(a.m_Items.GetItemCount(), b.m_Items.GetItemCount());
    EXPECT_EQ(a.m_Items.m_nDefault, b.m_Items.m_nDefault);
    for (int i = 0; i < a.m_Items.GetItemCount(); ++i)
    {
        const CMenuItemTree& sa = a.m_Items.m_Items[static_cast<size_t>(i)]->m_SubItems;
        const CMenuItemTree& sb = b.m_Items.m_Items[static_cast<size_t>(i)]->m_SubItems;
        EXPECT_EQ(W(a.m_Items.m_Items[static_cast<size_t>(i)]->m_strName),
                  W(b.m_Items.m_Items[static_cast<size_t>(i)]->m_strName));
        // The same guard for the sub-items, whose loop also indexes both lists by one count.
        ASSERT_EQ(sa.GetItemCount(), sb.GetItemCount());
        EXPECT_EQ(sa.m_nDefault, sb.m_nDefault);
        for (int j = 0; j < sa.GetItemCount(); ++j)
            EXPECT_EQ(W(sa.m_Items[static_cast<size_t>(j)]->m_strName),
                      W(sb.m_Items[static_cast<size_t>(j)]->m_strName));
    }
    ASSERT_EQ(a.GetItemCodeCount(), b.GetItemCodeCount());
    for (int i = 0; i < a.GetItemCodeCount(); ++i)
    {
        EXPECT_EQ(W(a.m_Items.m_Codes[static_cast<size_t>(i)]->m_strItem),
                  W(b.m_Items.m_Codes[static_cast<size_t>(i)]->m_strItem));
        EXPECT_EQ(W(a.m_Items.m_Codes[static_cast<size_t>(i)]->m_strCode),
                  W(b.m_Items.m_Codes[static_cast<size_t>(i)]->m_strCode));
    }
    EXPECT_EQ(a.m_Layout1.m_bPlaced, b.m_Layout1.m_bPlaced);
    EXPECT_EQ(a.m_Layout1.m_rcLabel.left, b.m_Layout1.m_rcLabel.left);
    EXPECT_EQ(a.m_Layout1.m_rcLabel.bottom, b.m_Layout1.m_rcLabel.bottom);
    EXPECT_EQ(a.m_Layout1.m_rcControl.right, b.m_Layout1.m_rcControl.right);
    EXPECT_EQ(a.m_Layout1.m_nWord1, b.m_Layout1.m_nWord1);
    EXPECT_EQ(a.m_Layout2.m_nWord2, b.m_Layout2.m_nWord2);
    EXPECT_TRUE(a.m_DataLink == b.m_DataLink);
    EXPECT_EQ(a.m_bRequired, b.m_bRequired);
    EXPECT_TRUE(a.m_Hyperlink == b.m_Hyperlink);
    EXPECT_TRUE(a.m_SerialInput == b.m_SerialInput);
    EXPECT_EQ(a.m_bContinuousSerial, b.m_bContinuousSerial);
    EXPECT_EQ(W(a.m_strNmeaMnemonic), W(b.m_strNmeaMnemonic));
    EXPECT_EQ(a.m_nNmeaField, b.m_nNmeaField);
    EXPECT_EQ(W(a.m_strNmeaDelimiter), W(b.m_strNmeaDelimiter));
    EXPECT_EQ(a.m_nNmeaHandling, b.m_nNmeaHandling);
    EXPECT_EQ(a.m_nNmeaSeconds, b.m_nNmeaSeconds);
    EXPECT_EQ(a.m_bNmeaEnabled, b.m_bNmeaEnabled);
    // Both must have a theme or both must lack one, since the block below dereferences both
    // pointers after asking only a.
    ASSERT_EQ(a.HasTheme(), b.HasTheme());
    if (a.HasTheme())
    {
        // Works on copies, because two fields are made equal first: the feature type and the value
        // kind are not set by BuildLibrary, so the written side has nothing to compare. The rest
        // must then match as a whole.
        CThemeSettings ta = *a.m_pTheme, tb = *b.m_pTheme;
        ta.m_strFeatureType = tb.m_strFeatureType;
        ta.m_nValueKind = tb.m_nValueKind;
        EXPECT_TRUE(ta == tb);
        // The value kind the reader filled in must be that of a number attribute, the only kind
        // given a theme here.
        EXPECT_EQ(tb.m_nValueKind, 2);
    }
}
} // namespace

TEST_F(FeatureFileTest, WrittenLibraryReadsBackFieldByField)
{
    GetProjectApp().readThemeFile = [](const CString&, CThemeSettings&) { return true; };
    CFeatureFile out;
    BuildLibrary(out);
    const CString path = L"\\data\\roundtrip.fea";
    // Write may ask before it replaces a file of another version, so a leftover from an earlier
    // run is removed first.
    std::filesystem::remove(projtest::HostPath("data/roundtrip.fea"));
    ASSERT_TRUE(out.Write(path));
    {
        // Every line ends with CR LF, the banner lines at the top too.
        std::ifstream raw(projtest::HostPath("data/roundtrip.fea"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
        // Null bytes are dropped so that the check works whether a character takes one byte or
        // two: 0D 00 0A 00 becomes 0D 0A. The position in the failure text therefore counts the
        // remaining bytes, not those of the file.
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
        ASSERT_FALSE(bytes.empty());
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] == '\n')
            {
                ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
            }
        }
    }
    CFeatureFile in;
    ASSERT_TRUE(in.Read(path, false));
    // The hook belongs to the application object, not to the library, so it is taken out as soon
    // as the read is done.
    GetProjectApp().readThemeFile = nullptr;
    // An empty text means the reader knew every line the writer produced; if not, the failure
    // shows which ones it didn't.
    EXPECT_TRUE(W(in.GetProblems()).empty()) << W(in.GetProblems());
    EXPECT_EQ(in.m_lstUnits, out.m_lstUnits);
    EXPECT_EQ(in.m_arrOrder, out.m_arrOrder);
    const CFeatureType* a = Get(out, L"WELL, DEEP");
    const CFeatureType* b = Get(in, L"WELL, DEEP");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(W(a->m_strText2), W(b->m_strText2));
    EXPECT_EQ(a->m_nKind, b->m_nKind);
    EXPECT_EQ(a->m_nIconSymbol, b->m_nIconSymbol);
    EXPECT_EQ(a->m_crColor, b->m_crColor);
    EXPECT_EQ(W(a->m_strThemeAttribute), W(b->m_strThemeAttribute));
    EXPECT_EQ(a->m_nSymbolStyle, b->m_nSymbolStyle);
    EXPECT_EQ(a->m_nSymbolSize, b->m_nSymbolSize);
    EXPECT_EQ(a->m_nLineWidth, b->m_nLineWidth);
    EXPECT_EQ(a->m_nDisplayMode, b->m_nDisplayMode);
    EXPECT_EQ(a->m_bLabel, b->m_bLabel);
    EXPECT_EQ(W(a->m_strLabelAttribute), W(b->m_strLabelAttribute));
    // The loop below indexes both lists by the count of a, so it may run only when the counts are
    // equal.
    ASSERT_EQ(a->m_Attributes.size(), b->m_Attributes.size());
    for (size_t i = 0; i < a->m_Attributes.size(); ++i)
        ExpectSameAttribute(*a->m_Attributes[i], *b->m_Attributes[i]);
    // The menu without items stays a menu without items, and the attribute after it is read.
    EXPECT_EQ(W(b->m_Attributes.back()->m_strName), L"Comment:");
}

TEST_F(FeatureFileTest, SavingOverAnotherVersionAsksFirst)
{
    const std::string name = "data/old31.fea";
    // The version 3.1 differs from the 3.2 that Write produces, and that difference is what brings
    // up the question.
    const std::string original = "$Ver:\r\n3.1\r\n$F1\r\nA,0,1,,0,\r\n";
    std::ofstream(projtest::HostPath(name), std::ios::binary) << original;
    CFeatureFile file;
    file.CreateDefaultFeatures();
    // The answer has to be queued before Write runs, because the message box takes it at once.
    app.answers = {IDNO};
    EXPECT_FALSE(file.Write(L"\\data\\old31.fea"));
    EXPECT_TRUE(app.Shown(L"older than that produced by this version"));
    std::ifstream in(projtest::HostPath(name), std::ios::binary);
    // Comparing the whole content shows that a refused save left the old file alone, down to the
    // last byte.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
    app.answers = {IDYES};
    EXPECT_TRUE(file.Write(L"\\data\\old31.fea"));
    // After a yes the file carries the current version, so it was really rewritten and not just
    // reported as saved.
    EXPECT_EQ(CFeatureFile::GetFileVersion(L"\\data\\old31.fea"), 3.2);
}

TEST_F(FeatureFileTest, DefaultFeatureSet)
{
    CFeatureFile file;
    ASSERT_TRUE(file.CreateDefaultFeatures());
    ASSERT_EQ(file.m_arrOrder.size(), 11u);
    EXPECT_EQ(W(file.m_arrOrder[1]), L"Structure");
    EXPECT_EQ(W(file.m_arrOrder[10]), L"Generic Area");
    CFeatureType* structure = Get(file, L"STRUCTURE");
    ASSERT_TRUE(structure);
    ASSERT_EQ(structure->m_Attributes[0]->m_Items.GetItemCount(), 5);
    // Position 4 is the last of the five items, so the count and the order of the menu are checked
    // together.
    EXPECT_EQ(W(structure->m_Attributes[0]->m_Items.m_Items[4]->m_strName), L"Well");
    EXPECT_EQ(structure->m_Attributes[1]->m_nMaxLength, 80);
    CFeatureType* stand = Get(file, L"Stand");
    EXPECT_EQ(stand->m_Attributes[1]->m_dMax, 1e30);
    EXPECT_EQ(stand->m_Attributes[1]->m_nDecimals, 6u);
    EXPECT_EQ(Get(file, L"Generic Point")->m_Attributes[0]->m_nMaxLength, 255);
    // The default set brings no unit list of its own.
    EXPECT_TRUE(file.m_lstUnits.empty());
}

TEST_F(FeatureFileTest, MenuSourceFile)
{
    // The blank line ends the list, so "Ignored" must not become an item. The doubled "Red" and
    // the empty piece after the second "Pine" test how repeats and gaps are treated.
    std::ofstream(projtest::HostPath("data/trees.txt"), std::ios::binary)
        << "Pine\r\nOak, Red, Red,White\r\nPine, , Scots , Lodgepole\r\n\r\nIgnored\r\n";
    // Both menus name a source file without a folder. The first is found in \data, where the
    // feature file lies too; the second doesn't exist.
    const std::string fea = "$Ver:\r\n3.2\r\n$F1\r\nT,2,1,,0,\r\n3,Species,0,0,trees.txt\r\n3,Missing,0,0,"
                            "none.txt\r\n$End of File\r\n";
    std::ofstream(projtest::HostPath("data/menu.fea"), std::ios::binary) << fea;
    CFeatureFile file;
    ASSERT_TRUE(file.Read(L"\\data\\menu.fea", false));
    CFeatureType* t = Get(file, L"T");
    // The menu whose source file is missing is still added, so both attributes are present.
    ASSERT_TRUE(t && t->m_Attributes.size() == 2);
    const CMenuItemTree& items = t->m_Attributes[0]->m_Items;
    ASSERT_EQ(items.GetItemCount(), 2);
    // "Pine" occurs on two lines but gives one item, at position 1 behind "Oak", and it is the
    // default.
    EXPECT_EQ(items.m_nDefault, 1);
    // The name is kept as the feature file gives it, without the folder it was found in.
    EXPECT_EQ(W(items.m_strSourceFile), L"trees.txt");
    EXPECT_EQ(W(items.m_Items[0]->m_strName), L"Oak");
    // "Red, Red,White" gives two sub-items, as the repeated one is dropped.
    ASSERT_EQ(items.m_Items[0]->m_SubItems.GetItemCount(), 2);
    EXPECT_EQ(items.m_Items[0]->m_SubItems.m_nDefault, 0);
    // The empty piece before it is skipped and the spaces around the name are removed, which makes
    // "Scots" the first sub-item.
    EXPECT_EQ(W(items.m_Items[1]->m_SubItems.m_Items[0]->m_strName), L"Scots");
    EXPECT_NE(W(file.GetProblems()).find(L"Can't open menu item source file \\data none.txt."),
              std::wstring::npos);
}
