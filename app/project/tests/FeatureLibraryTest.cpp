// Feature definitions: copies, attribute look-up, compatibility of logged features and
// definitions built from dBASE tables.
#include "DocTestUtil.h"
#include "project/CFeatureType.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>

using namespace doctest;

namespace
{
// Returns a bare pointer that the caller hands on to AddAttribute; the tests do not delete it
// themselves.
CAttributeDef* Attr(unsigned kind, const wchar_t* name)
{
    auto* a = new CAttributeDef;
    a->m_nKind = kind;
    a->m_strName = name;
    return a;
}

// Makes a logged value to compare with a definition. The feature record it is added to takes it
// over.
CUdfAttributeRecord* Value(int kind, const wchar_t* name, const wchar_t* text, const wchar_t* sub = L"",
                           double number = 0)
{
    auto* v = new CUdfAttributeRecord;
    v->m_nValueKind = kind;
    v->m_strName = name;
    v->m_strValue = text;
    v->m_strSubValue = sub;
    v->m_dValue = number;
    return v;
}

// A dBASE III table header with the given fields (name, type letter, length, decimals) and no
// records, put together from the format's field offsets.
void WriteDbf(const std::string& host, const std::vector<std::tuple<std::string, char, int, int>>& fields)
{
    std::vector<unsigned char> b(32, 0);
    // Version byte of a dBASE III table without a memo file. The next three bytes hold the last
    // update: years since 1900, month and day.
    b[0] = 0x03;
    b[1] = 124;
    b[2] = 1;
    b[3] = 1;
    // The fixed part and each field descriptor take 32 bytes, and the closing mark takes one.
    // Seven fields give 32 + 224 + 1 = 257.
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    // Starts at 1 because each record begins with a deletion mark. The wells table has 64 bytes of
    // fields, so its records are 65 bytes long.
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += std::get<2>(f);
    // Both lengths are stored low byte first; 257 becomes 1, 1. The record count in bytes 4 to 7
    // stays zero.
    b[8] = static_cast<unsigned char>(headerLength & 0xFF);
    b[9] = static_cast<unsigned char>(headerLength >> 8);
    b[10] = static_cast<unsigned char>(recordLength & 0xFF);
    b[11] = static_cast<unsigned char>(recordLength >> 8);
    for (const auto& [name, type, length, decimals] : fields)
    {
        std::vector<unsigned char> d(32, 0);
        // The zero fill pads the name. It may have at most 10 characters, because byte 10 has to
        // stay zero and byte 11 holds the type letter.
        std::copy(name.begin(), name.end(), d.begin());
        d[11] = static_cast<unsigned char>(type);
        d[16] = static_cast<unsigned char>(length);
        d[17] = static_cast<unsigned char>(decimals);
        b.insert(b.end(), d.begin(), d.end());
    }
    // 0x0D closes the field descriptors and 0x1A marks the end of the file, which follows at once
    // as there are no records.
    b.push_back(0x0D);
    b.push_back(0x1A);
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns. Binary mode keeps the bytes from being changed as line ends.
    std::ofstream(host, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
} // namespace

TEST(FeatureLibraryTest, NewAttributeDefaults)
{
    CAttributeDef a;
    EXPECT_EQ(a.m_nKind, 1u);
    EXPECT_EQ(a.m_nMaxLength, 255);
    EXPECT_EQ(a.m_dMin, 0.0);
    EXPECT_EQ(a.m_dMax, 100.0);
    // The date limits span the whole range of a double, so by default no date is excluded, whereas
    // numbers start with 0 to 100.
    EXPECT_EQ(a.m_dDateMin, -DBL_MAX);
    EXPECT_EQ(a.m_dDateMax, DBL_MAX);
    EXPECT_EQ(a.m_nUnit, -1);
    EXPECT_FALSE(a.HasDataLink() || a.HasHyperlink() || a.HasSerialInput() || a.HasTheme() ||
                 a.HasEmbeddedNmea() || a.HasFormLayout() || a.IsValueRequired() || a.IsContinuousSerial());
    CFeatureType t;
    EXPECT_EQ(t.m_crColor, 0xC0C0C0u);
    EXPECT_EQ(t.m_nSymbolStyle, 32);
}

TEST(FeatureLibraryTest, CopyIsDeepAndFindIgnoresCase)
{
    // On the heap, so that it can be deleted while the copy lives on.
    auto* source = new CFeatureType;
    source->m_strName = L"Tree";
    CAttributeDef* comment = Attr(1, L"Comment:");
    source->AddAttribute(comment);
    CAttributeDef* height = Attr(2, L"Height");
    // An increment on one attribute is reflected in m_bHasIncrement of the whole type, which the
    // copy must carry over.
    height->m_dIncrement = 0.5;
    height->m_pTheme = new CThemeSettings;
    height->m_pTheme->m_nClassBreaks = 4;
    source->AddAttribute(height);
    CAttributeDef* menu = Attr(3, L"Kind");
    menu->m_Items.m_Items.push_back(new CMenuItemNode(L"Oak"));
    menu->m_Items.m_Codes.push_back(new CMenuItemCode(L"Kind", L"Oak", L"1"));
    // The same code object now stands in two lists, the menu's and the sub-list of "Oak". Both
    // copying and deleting have to cope with this sharing.
    menu->m_Items.m_Items[0]->m_SubItems.m_Codes.push_back(menu->m_Items.m_Codes[0]);
    source->AddAttribute(menu);
    EXPECT_EQ(source->FindAttribute(L"comment:"), comment);
    EXPECT_EQ(source->FindAttribute(L"none"), nullptr);
    EXPECT_EQ(source->m_bHasIncrement, 1);

    CFeatureType copy;
    ASSERT_TRUE(copy.Copy(source));
    // A null source is refused and leaves the earlier copy intact: the three attributes are still
    // there below.
    EXPECT_FALSE(copy.Copy(nullptr));
    ASSERT_EQ(copy.m_Attributes.size(), 3u);
    EXPECT_NE(copy.m_Attributes[1], height);
    ASSERT_TRUE(copy.m_Attributes[1]->m_pTheme);
    EXPECT_NE(copy.m_Attributes[1]->m_pTheme, height->m_pTheme);
    EXPECT_EQ(copy.m_bHasIncrement, 1);
    delete source; // the shared code object is deleted once
    // The source is gone by now, so these reads would touch freed memory if the copy had kept any
    // of its theme, item or code pointers.
    EXPECT_EQ(copy.m_Attributes[1]->m_pTheme->m_nClassBreaks, 4);
    EXPECT_EQ(copy.m_Attributes[2]->GetItemCodeCount(), 1);
    EXPECT_EQ(copy.m_Attributes[2]->m_Items.m_Items[0]->m_SubItems.m_Codes.size(), 1u);
}

TEST(FeatureLibraryTest, CompatibilityOfLoggedFeatures)
{
    AppFixture app;
    CFeatureType def;
    def.m_strName = L"Pole";
    def.AddAttribute(Attr(1, L"Owner"));
    CAttributeDef* status = Attr(3, L"Status");
    status->m_Items.m_Items.push_back(new CMenuItemNode(L"Good"));
    status->m_Items.m_Items.push_back(new CMenuItemNode(L"Bad"));
    // "Leaning" hangs under "Bad" alone, so the sub-item is checked within the item that was
    // chosen.
    status->m_Items.m_Items[1]->m_SubItems.m_Items.push_back(new CMenuItemNode(L"Leaning"));
    def.AddAttribute(status);
    // The library's own definition maps the stored code "2" to the item "Bad".
    auto* own = new CFeatureType;
    // Copied before the code is added, so def itself knows no codes. The code "2" can be accepted
    // only through the library entry registered under the feature's name.
    own->Copy(&def);
    own->m_Attributes[1]->m_Items.m_Codes.push_back(new CMenuItemCode(L"Status", L"Bad", L"2"));
    GetProjectApp().m_Features[own->m_strName] = own;

    struct Case
    {
        std::vector<CUdfAttributeRecord*> values;
        bool compatible;
    };
    std::vector<Case> cases;
    // "owner" against "Owner" shows that attribute names ignore case. Item texts do not, as the
    // last case shows.
    cases.push_back({{Value(1, L"owner", L"City"), Value(3, L"Status", L"Bad", L"Leaning")}, true});
    cases.push_back({{Value(1, L"Owner", L"City")}, false});                               // a value missing
    cases.push_back({{Value(1, L"Owner", L"City"), Value(1, L"Status", L"Bad")}, false});  // wrong kind
    cases.push_back({{Value(1, L"Owner", L"City"), Value(3, L"Status", L"Fair")}, false}); // no such item
    cases.push_back({{Value(1, L"Owner", L"City"), Value(3, L"Status", L"")}, true});      // empty item
    cases.push_back(
        {{Value(1, L"Owner", L"City"), Value(3, L"Status", L"Bad", L"Fallen")}, false});   // no such sub
    cases.push_back({{Value(1, L"Owner", L"City"), Value(3, L"Status", L"2")}, true});     // a code
    cases.push_back({{Value(1, L"Owner", L"City"), Value(3, L"Status", L"good")}, false}); // case counts
    int n = 0;
    for (Case& c : cases)
    {
        // The cases have no names, so a failure is reported with its index.
        SCOPED_TRACE(n++);
        CUdfFeatureRecord feature;
        feature.m_strName = L"Pole";
        // The feature takes over the values, so the pointers of a case serve one feature only.
        for (CUdfAttributeRecord* v : c.values)
            feature.m_Attributes.AddTail(v);
        EXPECT_EQ(def.IsCompatibleWith(&feature), c.compatible);
    }
}

TEST(FeatureLibraryTest, DefinitionFromADbaseTable)
{
    AppFixture app;
    // The table is written through a host path and opened below by its device path. "NAME" and
    // "name" differ only in case, to provoke a clash of attribute names.
    WriteDbf(projtest::HostPath("data/wells.dbf"), {{"NAME", 'C', 20, 0},
                                                    {"name", 'C', 10, 0},
                                                    {"DEPTH", 'N', 8, 2},
                                                    {"COUNT", 'N', 5, 0},
                                                    {"RATE", 'F', 12, 0},
                                                    {"DRILLED", 'D', 8, 0},
                                                    {"ACTIVE", 'L', 1, 0}});
    CFeatureType type;
    // Must be gone afterwards: the count is seven and not eight, so building from a table replaces
    // the existing attributes.
    type.AddAttribute(Attr(1, L"Old"));
    ASSERT_TRUE(type.CreateFromDbfTable(2, L"\\data\\wells.dbf", true, true));
    EXPECT_EQ(type.m_nKind, 2);
    ASSERT_EQ(type.m_Attributes.size(), 7u);
    struct Expect
    {
        const wchar_t* name;
        unsigned kind;
        int length;
        unsigned decimals;
    };
    // A name already used, ignoring case, gets a number: "name" becomes "name2". N fields keep
    // their length and decimals, the F field declared with none gets 6, the date becomes text of
    // length 32 and the logical field text of length 1.
    const Expect expect[] = {{L"NAME", 1, 20, 0}, {L"name2", 1, 10, 0}, {L"DEPTH", 2, 8, 2},
                             {L"COUNT", 2, 5, 0}, {L"RATE", 2, 12, 6},  {L"DRILLED", 1, 32, 0},
                             {L"ACTIVE", 1, 1, 0}};
    for (size_t i = 0; i < 7; ++i)
    {
        const CAttributeDef* a = type.m_Attributes[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(a->m_strName, CString(expect[i].name));
        EXPECT_EQ(a->m_nKind, expect[i].kind);
        EXPECT_EQ(a->m_nMaxLength, expect[i].length);
        EXPECT_EQ(a->m_nDecimals, expect[i].decimals);
        // Each attribute is linked back to the table it came from.
        EXPECT_EQ(a->m_DataLink.GetMode(), 2);
        EXPECT_EQ(a->m_DataLink.GetDatabaseFile(), CString(L"\\data\\wells.dbf"));
        if (a->m_nKind == 2)
        {
            // Numeric attributes get these wide limits in place of the default 0 to 100, which
            // would not fit a table's figures.
            EXPECT_EQ(a->m_dMin, -1e10);
            EXPECT_EQ(a->m_dMax, 1e10);
        }
    }
    // The links made here do not count as key value links.
    EXPECT_FALSE(type.HasKeyValueLink());
    // A table that cannot be found is reported by the return value.
    EXPECT_FALSE(type.CreateFromDbfTable(1, L"\\data\\missing.dbf", true, false));
}

TEST(FeatureLibraryTest, SideFilesRaiseHint10Once)
{
    AppFixture app;
    COrvaFieldDoc doc;
    // Has to exist before the project is created, or the hints raised during creation would be
    // missed.
    HintRecorder hints;
    app.NewProject(doc, L"side");
    EXPECT_EQ(hints.Count(HINT_SIDE_DATA_CHANGED), 1);
    EXPECT_EQ(hints.Count(HINT_PROJECT_OPENED), 1);
    // A waypoint file that cannot be opened: message 574, and the caller raises hint 10.
    GetProjectApp().m_strWaypointFile = L"gone.txt";
    // Drops the hints from creating the project, so the count below covers the failed load alone.
    hints.hints.clear();
    EXPECT_FALSE(doc.LoadProjectSideFiles(false, true));
    EXPECT_TRUE(app.Shown(L"Unable to open the waypoint file:  gone.txt"));
    EXPECT_EQ(hints.Count(HINT_SIDE_DATA_CHANGED), 0);
    EXPECT_TRUE(doc.AllFeaturesUseDefaultDisplay());
    EXPECT_FALSE(doc.AnyThematicDisplay());
    doc.DeleteContents();
}
