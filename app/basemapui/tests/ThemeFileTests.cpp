// Theme files: written and read back class by class, hand-written files with missing keys,
// non-numbers, lower case and gaps, a huge or negative class count, the version check, and the
// profile defaults.
#include "BasemapUiTestUtil.h"

#include <chrono>
#include <ctime>

namespace
{
using namespace bmui;

// One class as the first test writes it. The members are in the order of the rows of cases below,
// so the braces there fill them by position.
struct Case
{
    double low, high;
    const wchar_t* value;
    COLORREF colour;
    WORD size, style;
};

TEST(ThemeFile, WrittenAndReadBackClassByClass)
{
    Root();
    const std::wstring folder = Folder("thm");
    // The numbers are compared exactly after the round trip, so they have to survive a file with
    // eight decimals: 1e-7 is written as 0.00000010 and 123456.125 ends within three. The last row
    // takes the style to 65535, the largest value a WORD holds.
    const Case cases[] = {
        {0, 0, L"oak", 0x0000FF, 1, 32},
        {-12.5, 3.25, L"", 0xFFFFFF, 40, 46},
        {1e-7, 123456.125, L"Red Pine, tall", 0x123456, 7, 0},
        {5, 5, L"", 0, 0, 65535},
    };
    CTheme t;
    for (const Case& c : cases)
    {
        // The class is allocated here and handed to the theme; the test never deletes it.
        auto* k = new CThemeClass;
        k->m_dLow = c.low;
        k->m_dHigh = c.high;
        // SetValue upper-cases its text, so oak is stored as OAK, the form looked for in the file
        // further down.
        k->SetValue(c.value);
        k->m_crColor = c.colour;
        k->m_nSize = c.size;
        k->m_nStyle = c.style;
        // The label has no key in the file. It is filled here so that the check for an empty label
        // after reading proves it was left out.
        k->m_strLabel = L"not stored";
        t.AddClass(k, true);
    }
    // Both encodings go through the same round trip. The 8-bit pass is also the one whose bytes
    // can be searched as plain text.
    for (int unicode : {1, 0})
    {
        // Stands in for the program's services: the encoding is switched per pass, and a fixed
        // build date makes the DATE line predictable.
        struct Services : CBasemapUiTestServices
        {
            int encoding = 1;
            int GetFileEncoding() override { return encoding; }
            CString GetBuildDate() override { return L"Sep 13 2010"; }
        } services;
        services.encoding = unicode;
        // The services object is local to this pass of the loop, so the defaults have to be put
        // back before the pass ends.
        SetBasemapUiServices(&services);
        const CString path = (folder + L"t.thm").c_str();
        ASSERT_TRUE(t.WriteThmFile(path));
        CTheme back;
        back.SetFieldName(L"KEPT");
        // A class that was there before the read. It must be replaced, not added to: the count
        // afterwards is 4, not 5.
        back.AddClass(new CThemeClass, true);
        ASSERT_TRUE(back.ReadThmFile(path));
        // The defaults return before the count is asserted, because a failed ASSERT leaves the
        // test at once and the local services would go with it.
        SetBasemapUiServices(&TestBasemapUiDefaults());
        ASSERT_EQ(back.GetClassCount(), 4);
        for (int i = 0; i < 4; ++i)
        {
            const CThemeClass* c = back.GetClass(i);
            EXPECT_EQ(c->m_dLow, cases[i].low) << i;
            EXPECT_EQ(c->m_dHigh, cases[i].high) << i;
            EXPECT_EQ(c->m_crColor, cases[i].colour) << i;
            EXPECT_EQ(c->m_nSize, cases[i].size) << i;
            EXPECT_EQ(c->m_nStyle, cases[i].style) << i;
            // The text is compared with the written theme and not with cases, which still holds
            // the lower-case spelling.
            EXPECT_EQ(c->m_strValue, t.GetClass(i)->m_strValue) << i;
            EXPECT_TRUE(c->m_strLabel.IsEmpty());
        }
        EXPECT_EQ(back.GetFieldName(), CString(L"KEPT")); // other settings stay
        if (!unicode)
        {
            const std::string text = ReadText(Host(folder + L"t.thm"));
            EXPECT_NE(text.find("[HEADER]"), std::string::npos);
            EXPECT_NE(text.find("THM_VERSION=1"), std::string::npos);
            EXPECT_NE(text.find("DESCRIPTION=ORVA Varira for Windows CE Thematic Class File. Saved by ORVA "
                                "Varira. Manual edits may be lost."),
                      std::string::npos);
            EXPECT_NE(text.find("DATE=Sep 13 2010"), std::string::npos);
            EXPECT_NE(text.find("THM_NUM_CLASSES=4"), std::string::npos);
            EXPECT_NE(text.find("THM_STRING_000=OAK"), std::string::npos);
            EXPECT_NE(text.find("THM_LOW_001=-12.50000000"), std::string::npos);
            // Keys are grouped by class: the last key of class 000 comes before the first of class
            // 001. A missing THM_LOW_001 would give npos and pass here, but the check above has
            // already found it.
            EXPECT_LT(text.find("THM_STYLE_000"), text.find("THM_LOW_001"));
        }
    }
    CTheme empty;
    // A theme without classes is still a valid file: the write succeeds and the read gives zero
    // classes, not a failure.
    ASSERT_TRUE(empty.WriteThmFile((folder + L"e.thm").c_str()));
    SetBasemapUiServices(&TestBasemapUiDefaults());
    CTheme back;
    ASSERT_TRUE(back.ReadThmFile((folder + L"e.thm").c_str()));
    EXPECT_EQ(back.GetClassCount(), 0);
    // The theme has four classes to write, so the empty path alone makes this fail.
    EXPECT_FALSE(t.WriteThmFile(CString()));
}

TEST(ThemeFile, HandWrittenFilesLoadAsTheKeysSay)
{
    Root();
    const std::wstring folder = Folder("thmhand");
    // One hand-written file and the classes it must give. An empty list of values means that the
    // read succeeds with no classes.
    struct Row
    {
        const char* text;
        std::vector<std::string> values; // expected class values, "low..high" for numbers
    };
    // The position of a row names its file, h0.thm for the first to h5.thm for the last. The size
    // check after the loop reads h5.thm, so a row added before the huge numbers would change the
    // file it needs.
    const Row rows[] = {
        // No version: version 0, accepted. Lower case is upper-cased; a non-number is 0.
        {"[CLASSES]\nTHM_NUM_CLASSES=2\nTHM_STRING_000=abc\nTHM_LOW_001=x\nTHM_HIGH_001=7.5\n",
         {"ABC 0..0", " 0..7.5"}},
        // A gap: class 001 is missing and filled with the defaults; out-of-order classes stay.
        {"[HEADER]\nTHM_VERSION=1\n[CLASSES]\nTHM_NUM_CLASSES=3\nTHM_LOW_000=9\nTHM_HIGH_000=10\n"
         "THM_LOW_002=1\nTHM_HIGH_002=2\n",
         {" 9..10", " 0..0", " 1..2"}},
        // A count beyond the last class present: default classes up to the count.
        {"[CLASSES]\nTHM_NUM_CLASSES=4\nTHM_STRING_000=only\nTHM_COLOR_001=255\n",
         {"ONLY 0..0", " 0..0", " 0..0", " 0..0"}},
        // Negative and missing counts give no classes.
        {"[CLASSES]\nTHM_NUM_CLASSES=-5\nTHM_STRING_000=a\n", {}},
        {"[CLASSES]\nTHM_STRING_000=a\n", {}},
        // Huge numbers are read as they stand.
        {"[CLASSES]\nTHM_NUM_CLASSES=1\nTHM_LOW_000=-1E+300\nTHM_HIGH_000=1E+300\nTHM_SIZE_000=70000\n",
         {" -1e+300..1e+300"}},
    };
    int n = 0;
    for (const Row& row : rows)
    {
        const std::wstring path = folder + L"h" + std::to_wstring(n++) + L".thm";
        WriteText(Host(path), row.text);
        CTheme t;
        // Processor time is measured, not time on the clock, so a busy machine that keeps the test
        // waiting does not fail it.
        const std::clock_t start = std::clock();
        ASSERT_TRUE(t.ReadThmFile(path.c_str())) << row.text;
        EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 20.0) << "processor seconds";
        std::vector<std::string> got;
        for (int i = 0; i < t.GetClassCount(); ++i)
        {
            char buf[128];
            // The text comes first, then a space, so a class with no text gives a string that
            // starts with a space, such as " 0..7.5". %g prints six significant digits, enough for
            // the numbers in the rows.
            std::snprintf(buf, sizeof buf, "%s %g..%g", Narrow(t.GetClass(i)->m_strValue).c_str(),
                          t.GetClass(i)->m_dLow, t.GetClass(i)->m_dHigh);
            got.push_back(buf);
        }
        // Comparing whole vectors checks the number of classes as well as their order and content.
        EXPECT_EQ(got, row.values) << row.text;
    }
    // The size keeps its low 16 bits: 70000 - 65536.
    CTheme t;
    // This is the row with THM_SIZE_000=70000. A WORD has 16 bits, so 4464 is left.
    ASSERT_TRUE(t.ReadThmFile((folder + L"h5.thm").c_str()));
    EXPECT_EQ(t.GetClass(0)->m_nSize, 70000 - 65536);
}

// A short file that states 10,000 classes gives a theme of 10,000 classes, written back as
// 60,000 keys: both in seconds of processor time (the file's keys are found by index, not by a
// search of all keys).
TEST(ThemeFile, TenThousandClassesAreReadAndWrittenInSeconds)
{
    Root();
    const std::wstring folder = Folder("thmbig");
    // The file names a single key of a single class. The class number is padded to three digits
    // below 1000 and simply grows to four here, as in THM_LOW_9999.
    WriteText(Host(folder + L"in.thm"), "[CLASSES]\nTHM_NUM_CLASSES=10000\nTHM_LOW_9999=4.5\n");
    // One clock runs over three steps: reading the short file, writing all the classes, and
    // reading the long file back.
    const std::clock_t start = std::clock();
    CTheme t;
    ASSERT_TRUE(t.ReadThmFile((folder + L"in.thm").c_str()));
    ASSERT_EQ(t.GetClassCount(), 10000);
    ASSERT_TRUE(t.WriteThmFile((folder + L"out.thm").c_str()));
    CTheme back;
    ASSERT_TRUE(back.ReadThmFile((folder + L"out.thm").c_str()));
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 30.0) << "processor seconds";
    ASSERT_EQ(back.GetClassCount(), 10000);
    // The last class and its neighbour are checked together: 4.5 must arrive at index 9999 and
    // must not spill into 9998, which keeps the default of 0.
    EXPECT_DOUBLE_EQ(back.GetClass(9999)->m_dLow, 4.5);
    EXPECT_DOUBLE_EQ(back.GetClass(9998)->m_dLow, 0.0);
}

TEST(ThemeFile, UnreadableFilesLeaveTheThemeAlone)
{
    Root();
    const std::wstring folder = Folder("thmbad");
    CTheme t;
    // One class serves as the marker. The version 2 file states zero classes, so a read that went
    // ahead in spite of the version would empty the theme and show in the count at the end.
    t.AddClass(new CThemeClass, true);
    CMessages messages;
    WriteText(Host(folder + L"v2.thm"), "[HEADER]\nTHM_VERSION=2\n[CLASSES]\nTHM_NUM_CLASSES=0\n");
    EXPECT_FALSE(t.ReadThmFile((folder + L"v2.thm").c_str()));
    // The version is the one failure here that shows a message. The reads below fail silently,
    // which the size of the list confirms at the end.
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Can't read this file version."}));
    // A file without sections is refused, although a file that has [CLASSES] and no version is
    // accepted, as the hand-written rows show.
    WriteText(Host(folder + L"none.thm"), "no sections here\n");
    EXPECT_FALSE(t.ReadThmFile((folder + L"none.thm").c_str()));
    EXPECT_FALSE(t.ReadThmFile((folder + L"missing.thm").c_str()));
    EXPECT_FALSE(t.ReadThmFile(CString()));
    // Checked once after four failed reads: wrong version, no sections, missing file and empty
    // path.
    EXPECT_EQ(t.GetClassCount(), 1);
    EXPECT_EQ(messages.shown.size(), 1u);
}

TEST(ThemeFile, ImportAndExportThroughTheFileQuestions)
{
    Root();
    const std::wstring folder = Folder("thmio");
    // Answers the file questions without a user: answer is the path chosen, with empty standing
    // for a cancelled question, and proposed keeps the name that was offered.
    struct Services : CBasemapUiTestServices
    {
        CString answer;
        CString proposed;
        bool AskOpenFile(const CString&, const CString&, const CString&, const CString& name, CString& path,
                         int*) override
        {
            proposed = name;
            path = answer;
            return !answer.IsEmpty();
        }
        bool AskSaveFile(const CString&, const CString&, const CString&, const CString& name, const CString&,
                         CString& path) override
        {
            proposed = name;
            path = answer;
            return !answer.IsEmpty();
        }
    } services;
    SetBasemapUiServices(&services);
    CMessages messages;
    CTheme t;
    // The export takes its proposed name from this path: the folder is dropped and the extension
    // replaced, so \maps\roads.shp becomes roads.thm.
    t.SetFeatureName(L"\\maps\\roads.shp");
    t.AddClass(new CThemeClass, true);
    services.answer = (folder + L"out.thm").c_str();
    EXPECT_TRUE(t.ExportThm());
    EXPECT_EQ(services.proposed, CString(L"roads.thm"));
    CTheme back;
    // The import offers the theme's own name instead, and with its folder still in front.
    back.SetName(L"\\x\\named.thm");
    EXPECT_TRUE(back.ImportThm());
    EXPECT_EQ(services.proposed, CString(L"\\x\\named.thm"));
    EXPECT_EQ(back.GetClassCount(), 1);
    // A path was chosen but no file is there. That counts as a failed import and is reported,
    // unlike the cancelled one that follows.
    services.answer = (folder + L"absent.thm").c_str();
    EXPECT_FALSE(back.ImportThm());
    services.answer.Empty();
    EXPECT_FALSE(back.ImportThm()); // cancelled: no message
    // Four calls leave two messages: a successful import says nothing, and neither does a
    // cancelled one.
    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Export Completed.", "Import Failed."}));
    SetBasemapUiServices(&TestBasemapUiDefaults());
}

// A theme file that cannot be written: a folder stands where the file goes, or where its new copy
// is written beside an existing file. The write and the export say so, and an existing file keeps
// its classes.
TEST(ThemeFile, AFileThatCannotBeWrittenIsReportedAndAnOldOneKept)
{
    Root();
    const std::wstring folder = Folder("thmfail");
    // The question is always answered with the current path, so a failed export below comes from
    // the write and not from a cancel.
    struct Services : CBasemapUiTestServices
    {
        CString answer;
        bool AskSaveFile(const CString&, const CString&, const CString&, const CString&, const CString&,
                         CString& path) override
        {
            path = answer;
            return true;
        }
    } services;
    SetBasemapUiServices(&services);
    // The new theme has two classes and the old file one, so the count read back at the end tells
    // which of them is on disk.
    CTheme t;
    t.AddClass(new CThemeClass, true);
    t.AddClass(new CThemeClass, true);
    CTheme old;
    old.AddClass(new CThemeClass, true);
    ASSERT_TRUE(old.WriteThmFile((folder + L"old.thm").c_str()));
    // The folder holds another folder, so it cannot be cleared away as an empty one would be.
    fs::create_directories(Host(folder + L"taken.thm") / "inside");
    // The new copy is written under the file's name with .~tmp added. A folder at that name stops
    // the write before old.thm itself is touched.
    fs::create_directories(Host(folder + L"old.thm.~tmp") / "inside");
    for (const wchar_t* name : {L"taken.thm", L"old.thm"})
    {
        const CString path = (folder + name).c_str();
        EXPECT_FALSE(t.WriteThmFile(path)) << Narrow(path);
        // Created anew in each pass and after the direct write, so the list holds what this one
        // export showed and nothing else.
        CMessages messages;
        services.answer = path;
        EXPECT_FALSE(t.ExportThm());
        EXPECT_EQ(messages.shown, (std::vector<std::string>{"Export Failed."})) << Narrow(path);
    }
    CTheme back;
    ASSERT_TRUE(back.ReadThmFile((folder + L"old.thm").c_str()));
    EXPECT_EQ(back.GetClassCount(), 1) << "the old file lost its classes";
    SetBasemapUiServices(&TestBasemapUiDefaults());
}

TEST(ThemeFile, ProfileDefaults)
{
    TestMainWindow();
    CTheme t;
    // These checks need a profile with no theme values or with the default ones, which is why the
    // test writes a default theme back at its end.
    t.ReadProfile();
    EXPECT_EQ(t.m_crEnd, 0x808080u);
    EXPECT_EQ(t.GetClassBreaks(), 5);
    EXPECT_EQ(t.GetStyle(), 37);
    EXPECT_EQ(t.m_dMax, 1.0);
    // The break count, style and end colour below all differ from the defaults just checked, so a
    // value that was not stored shows up when it is read back.
    t.m_crStart = 0x112233;
    t.m_crEnd = 0x445566;
    t.SetClassBreaks(7);
    t.SetSizes(3, 9, true);
    t.SetStyle(44);
    t.m_dMin = -2.5;
    t.m_dMax = 12345.125;
    t.WriteProfile();
    // A double is kept in the profile as text with eight decimals.
    EXPECT_EQ(AfxGetApp()->GetProfileString(L"Persist", L"ThmMax"), CString(L"12345.12500000"));
    // A fresh theme has none of the values set above, so what it shows must come from the profile.
    // -2.5 and 12345.125 are exact in binary and in eight decimals, so plain equality is enough.
    CTheme back;
    back.ReadProfile();
    EXPECT_EQ(back.m_crStart, 0x112233u);
    EXPECT_EQ(back.m_crEnd, 0x445566u);
    EXPECT_EQ(back.GetClassBreaks(), 7);
    EXPECT_EQ(back.GetSizeStart(), 3);
    EXPECT_EQ(back.GetSizeEnd(), 9);
    EXPECT_EQ(back.GetStyle(), 44);
    EXPECT_EQ(back.m_dMin, -2.5);
    EXPECT_EQ(back.m_dMax, 12345.125);
    // Leave the defaults for other tests.
    CTheme().WriteProfile();
}
} // namespace

#include "basemapui/ThemeSettingsBridge.h"
#include "project/CAttributeDef.h"
#include "project/CUdfFeatureRecord.h"

namespace
{
using namespace bmui;

// The project's hooks: a theme file read into its settings, then logged features classified by it.
TEST(ThemeFile, ProjectSettingsClassifyLoggedFeatures)
{
    const std::wstring folder = Folder("thmproject");
    const std::wstring path = folder + L"surface.thm";
    // Class 000 states text, colour, size and style. Class 001 has no size or style, so those stay
    // at the class defaults.
    WriteText(Host(path),
              "[CLASSES]\nTHM_NUM_CLASSES=2\nTHM_STRING_000=gravel\nTHM_COLOR_000=255\nTHM_SIZE_000=4\n"
              "THM_STYLE_000=34\nTHM_STRING_001=asphalt\nTHM_COLOR_001=65280\n");
    CThemeSettings settings;
    settings.m_bEnabled = 1;
    settings.m_strFeatureType = L"Surface";
    settings.m_nValueKind = 1;
    ASSERT_TRUE(ReadThemeFileForProject(path.c_str(), settings));
    EXPECT_EQ(settings.m_strPath, CString(path.c_str()));
    // A failed read must not touch the settings: the path of the file read before is still there
    // afterwards.
    EXPECT_FALSE(ReadThemeFileForProject((folder + L"none.thm").c_str(), settings));
    EXPECT_EQ(settings.m_strPath, CString(path.c_str()));

    CUdfFeatureRecord point;
    point.m_nKind = 1;
    auto* a = new CUdfAttributeRecord;
    // The name differs in case from the Surface of the settings, and the feature is still
    // classified.
    a->m_strName = L"surface";
    // Attribute records number their kinds differently from the settings: text is 3 here and 1 in
    // m_nValueKind of the settings.
    a->m_nValueKind = 3;
    // The value is trimmed and upper-cased before the comparison, so " Gravel " meets the GRAVEL
    // that was read from the file.
    a->m_strValue = L" Gravel ";
    // The record keeps the pointer. The test relies on that when it changes the value through a
    // and applies the theme again.
    point.m_Attributes.AddTail(a);
    EXPECT_TRUE(ApplyThemeToFeature(settings, &point));
    EXPECT_EQ(point.m_crColor, 255u);
    EXPECT_EQ(point.m_nDisplayA, 4);
    EXPECT_EQ(point.m_nDisplayB, 34);
    // Neither class matches, yet the call returns true, because the feature was styled: colour 0
    // and size 3 replace the 255 and 4 of the first call.
    a->m_strValue = L"dirt";
    EXPECT_TRUE(ApplyThemeToFeature(settings, &point)); // classed as none: the defaults
    EXPECT_EQ(point.m_crColor, 0u);
    EXPECT_EQ(point.m_nDisplayA, 3);
    settings.m_bEnabled = 0;
    EXPECT_FALSE(ApplyThemeToFeature(settings, &point));
}
} // namespace
