// The model's queries, the labels an open gives the features, the map control's part in opening a
// project and deleting selected points, and projects of the first file generation with their
// header texts.
#include "DocTestUtil.h"
#include "geometry/CPolyline.h"
#include "project/CFeatureFile.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace doctest;

namespace
{
// Stands in for the map control: it records what the document asks of it and hands back the
// selection a test has placed in it. SetExtents keeps the last box only, while the limits are kept
// from each call in order.
class FakeMap : public IProjectMapControl
{
public:
    void ClearSelection() override { ++clears; }
    void SetDisplayLimit(int limit) override { limits.push_back(limit); }
    void SetExtents(const CBoundingBox& box) override { extents = box; }
    std::vector<CUdfPointRecord*> GetSelectedPoints() override { return selected; }
    // Only this call empties the list. ClearSelection just counts, so a test that deletes points
    // has to set a new list before the next deletion.
    void ClearSelectedPoints() override { selected.clear(); }
    int clears = 0;
    std::vector<int> limits;
    CBoundingBox extents;
    // The pointers are borrowed from the document's features, so they hold only as long as those
    // points exist.
    std::vector<CUdfPointRecord*> selected;
};

// Logs a feature of the given number of points through LogPosition and returns its record. Point i
// lies at 0.5 + i * 0.001 and 0.25, one second after the point before it. EXPECT is used because
// the fatal ASSERT macros need a function returning void.
CUdfFeatureRecord* LogLine(COrvaFieldDoc& doc, const wchar_t* name, int points,
                           const std::vector<std::pair<std::wstring, std::wstring>>& values)
{
    CLogFeature line = MakeFeature(name, UDF_KIND_LINE, values);
    // Mode 0 makes the first point begin a new feature, even when one of the same name exists.
    // Mode 2 then adds the remaining points to that feature.
    doc.m_LogTarget.m_nMode = 0;
    for (int i = 0; i < points; ++i)
    {
        EXPECT_TRUE(doc.LogPosition(
            line, MakePoint(L"p", 0.5 + i * 0.001, 0.25, 1700000000u + static_cast<std::uint32_t>(i)), true));
        doc.m_LogTarget.m_nMode = 2;
    }
    // Back to 0, so that whatever is logged next does not continue this line.
    doc.m_LogTarget.m_nMode = 0;
    return line.Get();
}
} // namespace

// Gives each test a fresh document and a fake map reachable through the application object. The
// map lives as long as the fixture, and the document is closed before either the map or the
// application fixture goes away.
class ProjectModelTest : public ::testing::Test
{
protected:
    AppFixture app;
    std::unique_ptr<COrvaFieldDoc> doc = std::make_unique<COrvaFieldDoc>();
    FakeMap map;
    void SetUp() override
    {
        // The callback captures this fixture, so it must be taken back in TearDown before the
        // fixture is destroyed.
        GetProjectApp().activeMapControl = [this] { return static_cast<IProjectMapControl*>(&map); };
    }
    void TearDown() override
    {
        // The contents are closed while the map callback is still set, since closing and deleting
        // the document may still reach for the application's state.
        doc->DeleteContents();
        doc.reset();
        GetProjectApp().activeMapControl = nullptr;
    }
};

TEST_F(ProjectModelTest, QueriesOnTheModel)
{
    app.NewProject(*doc, L"queries");
    // Ids are given in the order of logging, so these three lines become features 1, 2 and 3. The
    // third differs from the others in the case of its name only.
    LogLine(*doc, L"Road", 2, {{L"Surface", L"gravel"}, {L"Comment:", L""}});
    LogLine(*doc, L"Road", 2, {{L"Surface", L"asphalt"}, {L"Comment:", L""}});
    LogLine(*doc, L"road", 2, {{L"Surface", L"a much longer text"}});
    // Names are compared with case: "road" passes over features 1 and 2 and finds 3. For "Road",
    // which two features carry, the first one is returned.
    EXPECT_EQ(doc->HasFeatureNamed(L"road"), doc->FindFeature(CFeatureId(3)));
    EXPECT_EQ(doc->HasFeatureNamed(L"Road"), doc->FindFeature(CFeatureId(1)));
    std::vector<CString> names;
    doc->GetAttributeNames(L"Road", names);
    // Both "Road" features have the same two attributes, yet each name is listed once, in the
    // order in which the features hold them.
    EXPECT_EQ(names, (std::vector<CString>{L"Surface", L"Comment:"}));
    std::map<std::wstring, CString> widths;
    doc->GetAttributeTextWidths(L"Road", widths);
    // The widest "Surface" is "asphalt"; empty comments never store a width.
    ASSERT_EQ(widths.size(), 1u);
    // Widths are character counts kept as text: "gravel" has 6 and "asphalt" 7. The 18 characters
    // of the value under "road" must not count, as that is another name. The size is asserted
    // first because the index operator would add a missing key.
    EXPECT_EQ(widths[L"Surface"], CString(L"7"));
    CPolyline line;
    ASSERT_TRUE(doc->GetFeaturePolyline(doc->FindFeature(CFeatureId(1)), line));
    ASSERT_EQ(line.GetNumPoints(), 2);
    // X comes from the third argument of MakePoint and Y from the second. Point 1 was logged at
    // 0.5 + 1 * 0.001 and 0.25, so X is 0.25 and Y is 0.501.
    EXPECT_DOUBLE_EQ(line.GetPointX(1), 0.25);
    EXPECT_DOUBLE_EQ(line.GetPointY(1), 0.501);
    // "Road" of the default set has "Type:" and "Comment:": found, but not compatible.
    CFeatureType* road = nullptr;
    ASSERT_TRUE(GetProjectApp().m_Features.Lookup(L"ROAD", road));
    // With false the name alone decides, so the type is returned. With true the attributes must
    // fit as well, and the logged "Surface" is not one of the type's.
    EXPECT_EQ(doc->GetFeatureType(doc->FindFeature(CFeatureId(1)), false), road);
    EXPECT_EQ(doc->GetFeatureType(doc->FindFeature(CFeatureId(1)), true), nullptr);
}

TEST_F(ProjectModelTest, OpeningLabelsTheFeaturesOfALabellingType)
{
    // The project's library: "Road" labels its features with "Surface" or not, and "Fence" beside
    // it with "Height:" or not.
    struct Case
    {
        // The flags go into m_bLabel of the two types and also into the project's name; the texts
        // below are the labels expected after the open.
        BYTE road, fence;
        const wchar_t* roadLabel;
        const wchar_t* fenceLabel;
    };
    for (const Case& c : {Case{1, 0, L"gravel", L""}, Case{0, 1, L"", L"9"}, Case{0, 0, L"", L""}})
    {
        CFeatureFile library;
        // Adds a line type with a single attribute, which is also the one named as its label
        // source. The type is entered in the map under its name and in the order list, and both
        // must agree.
        auto addType = [&](const wchar_t* name, BYTE label, const wchar_t* attribute)
        {
            auto* type = new CFeatureType;
            type->m_strName = name;
            type->m_nKind = UDF_KIND_LINE;
            type->m_bLabel = label;
            type->m_strLabelAttribute = attribute;
            auto* def = new CAttributeDef;
            def->m_strName = attribute;
            def->m_nKind = 1;
            type->AddAttribute(def);
            library.m_mapFeatures[type->m_strName] = type;
            library.m_arrOrder.push_back(type->m_strName);
        };
        addType(L"Road", c.road, L"Surface");
        addType(L"Fence", c.fence, L"Height:");
        // The library has to be on disk before the project is reopened, because the open reads the
        // types from it.
        ASSERT_TRUE(library.Write(L"\\data\\labels.fea"));
        // The flags make the name differ for each case: labels10, labels01 and labels00. No case
        // then meets the project of another.
        app.NewProject(*doc, L"labels" + std::to_wstring(c.road) + std::to_wstring(c.fence));
        GetProjectApp().m_strFeatureFile = L"labels.fea";
        LogLine(*doc, L"Road", 2, {{L"Surface", L"gravel"}});
        LogLine(*doc, L"Fence", 1, {{L"Height:", L"9"}});
        // Copied before closing, so that the reopen does not depend on what DeleteContents leaves
        // in the application object.
        const CString path = GetProjectApp().m_strProjectPath;
        doc->DeleteContents();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_EQ(GetProjectApp().m_strFeatureFile, CString(L"labels.fea"));
        // A labelling type gives the feature the value of its label attribute, here "gravel" for
        // "Road". With the flag at 0 the label stays empty although the attribute has a value.
        EXPECT_EQ(doc->FindFeature(CFeatureId(1))->m_strLabel, CString(c.roadLabel));
        EXPECT_EQ(doc->FindFeature(CFeatureId(2))->m_strLabel, CString(c.fenceLabel));
        doc->DeleteContents();
    }
}

TEST_F(ProjectModelTest, OpeningSetsTheMapBoxAndDeletingSelectedPointsRaisesOnePair)
{
    app.NewProject(*doc, L"selection");
    CUdfFeatureRecord* line = LogLine(*doc, L"Road", 5, {});
    // The order is min X, min Y, max X, max Y, as the checks of 10 and 40 below show. The box is
    // set before closing so that it is stored with the project.
    GetProjectApp().m_MapBox.Set(10, 20, 30, 40);
    const CString path = GetProjectApp().m_strProjectPath;
    doc->DeleteContents();
    // Without this the box would still be in memory, and the checks below would pass even if the
    // open read nothing.
    GetProjectApp().m_MapBox.Invalidate();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    // The open sets a limit of 2 and afterwards 0. The list is not cleared beforehand, so it also
    // shows that creating and closing the project set none.
    EXPECT_EQ(map.limits, (std::vector<int>{2, 0}));
    EXPECT_DOUBLE_EQ(map.extents.MinX(), 10);
    EXPECT_DOUBLE_EQ(map.extents.MaxY(), 40);

    // Fetched again, because the earlier pointer belonged to the contents dropped by
    // DeleteContents.
    line = doc->FindFeature(CFeatureId(1));
    std::vector<CUdfPointRecord*> pts;
    for (POSITION p = line->m_Points.GetHeadPosition(); p;)
        pts.push_back(line->m_Points.GetNext(p));
    // Two neighbours and the last point are selected, ids 2, 3 and 5, which leaves 1 and 4.
    map.selected = {pts[1], pts[2], pts[4]};
    HintRecorder hints;
    doc->DeleteSelectedPoints(&map);
    EXPECT_EQ(map.clears, 1);
    // Three points are deleted from one feature, but the pair of hints comes once for the feature
    // and not once for each point.
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGING), 1);
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGED), 1);
    EXPECT_EQ(PointIds(line), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(doc->GetPointCount(), 2u);
    // Selecting every point of the feature deletes it, with hint 15 only.
    pts = {line->m_Points.GetHead(), line->m_Points.GetTail()};
    // These are points 1 and 4, all that the feature has left.
    map.selected = pts;
    // The recorder adds up over its lifetime, so it is emptied to count the second deletion alone.
    hints.hints.clear();
    doc->DeleteSelectedPoints(&map);
    EXPECT_EQ(doc->FindFeature(CFeatureId(1)), nullptr);
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGING), 1);
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGED), 0);
    // Reopening shows that the deletion reached the file and not just the model in memory.
    const CString reopen = GetProjectApp().m_strProjectPath;
    doc->DeleteContents();
    ASSERT_TRUE(doc->OnOpenDocument(reopen));
    EXPECT_TRUE(doc->m_Features.empty());
}

TEST_F(ProjectModelTest, FirstGenerationProjectWithHeaderTexts)
{
    // A project of the first file generation: a version-1 project record followed by the two
    // header texts, a point feature without an end record and a line without one.
    const CString path = L"\\data\\legacy.UDF";
    // A file left by an earlier run would already carry the changes that opening and closing make
    // to it.
    std::filesystem::remove(projtest::HostPath("data/legacy.UDF"));
    {
        CUdfFile file;
        ASSERT_TRUE(file.Create(path));
        CUdfProjectRecord project;
        project.m_nVersion = 1;
        project.m_nLevel = 1;
        project.m_strFeatureFile = L"";
        ASSERT_TRUE(file.AppendRecord(&project, 2));
        CUdfTextRecord bmc, zom;
        bmc.m_nVersion = 1;
        // The prefix tells the header texts apart. What follows "BMC:" becomes the basemap
        // configuration, and the four numbers after "ZOM:" become the extents, with 1.5 as min X
        // and 4.5 as max Y.
        bmc.m_strText = L"BMC:city.bmc";
        zom.m_nVersion = 1;
        zom.m_strText = L"ZOM:1.5,2.5,3.5,4.5";
        ASSERT_TRUE(file.AppendRecord(&bmc, 2));
        ASSERT_TRUE(file.AppendRecord(&zom, 2));
        // Writes feature 1 as a point and feature 2 as a line, each with one point and neither
        // with an end record, so that only the kind decides how the open treats them.
        for (std::uint32_t id = 1; id <= 2; ++id)
        {
            CUdfFeatureRecord feature;
            feature.SetId(CFeatureId(id));
            feature.m_nVersion = 1;
            feature.m_strName = id == 1 ? L"Plot" : L"Road";
            feature.m_nKind = id == 1 ? UDF_KIND_POINT : UDF_KIND_LINE;
            ASSERT_TRUE(file.AppendRecord(&feature, 2));
            CUdfPointRecord point;
            point.m_nVersion = 1;
            point.SetFeatureId(CFeatureId(id));
            point.m_nPointId = CPointId(id);
            point.m_tTime = 1600000000;
            ASSERT_TRUE(file.AppendRecord(&point, 2));
        }
        EXPECT_TRUE(file.Close());
    }
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(GetProjectApp().m_strBasemapConfig, CString(L"city.bmc"));
    EXPECT_DOUBLE_EQ(doc->m_Extents.MinX(), 1.5);
    EXPECT_DOUBLE_EQ(doc->m_Extents.MaxY(), 4.5);
    EXPECT_TRUE(app.Shown(L"created by an older version of the application"));
    // The point feature got its end record; the line is open.
    ASSERT_TRUE(doc->FindFeature(CFeatureId(1)) && doc->FindFeature(CFeatureId(1))->m_pEndRecord);
    ASSERT_EQ(doc->m_OpenFeatures.size(), 1u);
    EXPECT_EQ(doc->m_OpenFeatures.front(), doc->FindFeature(CFeatureId(2)));
    CString text;
    // The line left open is the one offered for further logging, so its name appears in the text.
    EXPECT_TRUE(doc->GetLogAnotherText(L"", text));
    EXPECT_EQ(text, CString(L"Add to Road"));
    // Closing rewrites the header texts in place.
    GetProjectApp().m_strBasemapConfig = L"town.bmc";
    doc->DeleteContents();
    // Emptied so that "town.bmc" can only come from the file.
    GetProjectApp().m_strBasemapConfig.Empty();
    app.messages.clear();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(GetProjectApp().m_strBasemapConfig, CString(L"town.bmc"));
    EXPECT_TRUE(doc->FindFeature(CFeatureId(1))->m_pEndRecord != nullptr);
    // Both features are still read after the header texts, so rewriting those did not disturb the
    // records that follow.
    EXPECT_EQ(doc->m_Features.size(), 2u);
}

// Projects whose features are read in unusual orders: a feature record met again replaces the
// first (with its points and end), points and ends may come late, a feature may end up without
// points (removed) or without its end record (a point feature is ended, a line stays open). The
// point count and what is removed or left open must come out the same whatever the order.
TEST_F(ProjectModelTest, FeaturesReadAgainOrLateComeOutWithTheirOwnPointsAndEnds)
{
    // Each step: 'F' feature record (id, kind), 'P' point of a feature, 'E' end record of a feature.
    struct Step
    {
        char what;
        std::uint32_t id;
        // Read for 'F' steps only; a step that gives no kind makes a line.
        int kind = UDF_KIND_LINE;
    };
    // One file layout and its expected outcome. In "read again without points", feature 1 first
    // has a point and an end, but its second copy has none. The first copy's point goes with it,
    // feature 1 is removed, and feature 2 remains with one point: 1 point, 1 feature, 1 removed.
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::uint32_t points;
        size_t features;
        int removed; // features without points reported removed (0: no message)
        // Ids expected in m_OpenFeatures, in that order.
        std::vector<std::uint32_t> open;
        // Ids whose end record is not in the file but must be there after the open.
        std::vector<std::uint32_t> endedOnOpen;
    } cases[] = {
        {"whole", {{'F', 1}, {'P', 1}, {'P', 1}, {'E', 1}, {'F', 2}, {'P', 2}, {'E', 2}}, 3, 2, 0, {}, {}},
        {"read again with points",
         {{'F', 1}, {'P', 1}, {'P', 1}, {'E', 1}, {'F', 1}, {'P', 1}, {'E', 1}},
         1,
         1,
         0,
         {},
         {}},
        {"read again without points",
         {{'F', 2}, {'P', 2}, {'E', 2}, {'F', 1}, {'P', 1}, {'E', 1}, {'F', 1}},
         1,
         1,
         1,
         {},
         {}},
        {"empty first copy", {{'F', 1}, {'F', 1}, {'P', 1}, {'E', 1}}, 1, 1, 0, {}, {}},
        {"points and end come late",
         {{'F', 1}, {'F', 2}, {'P', 2}, {'E', 2}, {'P', 1}, {'P', 1}, {'E', 1}},
         3,
         2,
         0,
         {},
         {}},
        {"line left open", {{'F', 1}, {'P', 1}, {'E', 1}, {'F', 2}, {'P', 2}}, 2, 2, 0, {2}, {}},
        {"point feature without end",
         {{'F', 1, UDF_KIND_POINT}, {'P', 1}, {'F', 2}, {'P', 2}, {'E', 2}},
         2,
         2,
         0,
         {},
         {1}},
        {"end read twice", {{'F', 1}, {'P', 1}, {'E', 1}, {'E', 1}, {'F', 2}, {'P', 2}}, 2, 2, 0, {2}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString path = L"\\data\\order.udf";
        std::filesystem::remove(projtest::HostPath("data/order.udf"));
        {
            CUdfFile file;
            ASSERT_TRUE(file.Create(path));
            CUdfProjectRecord project;
            project.m_strFeatureFile = L"";
            ASSERT_TRUE(file.AppendRecord(&project, 2));
            // Counts over the whole file, so point ids stay unique even when a feature is read
            // again, and times rise with them.
            std::uint32_t pointId = 0;
            for (const Step& s : c.steps)
            {
                if (s.what == 'F')
                {
                    CUdfFeatureRecord feature;
                    feature.SetId(CFeatureId(s.id));
                    feature.m_strName = L"Order";
                    feature.m_nKind = s.kind;
                    ASSERT_TRUE(file.AppendRecord(&feature, 2));
                }
                else if (s.what == 'P')
                {
                    CUdfPointRecord point;
                    point.SetFeatureId(CFeatureId(s.id));
                    point.m_nPointId = CPointId(++pointId);
                    point.m_tTime = 1600000000 + pointId;
                    ASSERT_TRUE(file.AppendRecord(&point, 2));
                }
                else
                {
                    CUdfFeatureEndRecord end;
                    end.SetFeatureId(CFeatureId(s.id));
                    ASSERT_TRUE(file.AppendRecord(&end, 2));
                }
            }
            // The file must be closed before the document opens the same path.
            EXPECT_TRUE(file.Close());
        }
        // Messages of the case before would otherwise satisfy or spoil the checks for "Removed".
        app.messages.clear();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        EXPECT_EQ(doc->GetPointCount(), c.points);
        std::uint32_t counted = 0;
        for (const auto& entry : doc->m_Features)
            counted += static_cast<std::uint32_t>(entry.second->m_Points.GetCount());
        // The document's own count and the sum over the features' lists are checked separately,
        // since points of a replaced copy could linger in one and not in the other.
        EXPECT_EQ(counted, c.points);
        EXPECT_EQ(doc->m_Features.size(), c.features);
        if (c.removed)
        {
            CString text;
            text.Format(L"Removed %d feature(s)", c.removed);
            EXPECT_TRUE(app.Shown(static_cast<LPCTSTR>(text)));
        }
        else
            EXPECT_FALSE(app.Shown(L"Removed"));
        std::vector<std::uint32_t> open;
        for (const CUdfFeatureRecord* f : doc->m_OpenFeatures)
            open.push_back(f->GetId().Value());
        EXPECT_EQ(open, c.open);
        for (std::uint32_t id : c.endedOnOpen)
        {
            ASSERT_NE(doc->FindFeature(CFeatureId(id)), nullptr);
            EXPECT_NE(doc->FindFeature(CFeatureId(id))->m_pEndRecord, nullptr);
        }
        doc->DeleteContents();
    }
}

// A project file of more than 8 MB, whose texts are read into memory made ready for them ahead of
// the read, and opened a second time into the memory the first open gave back: every feature
// name, value and point name comes out as stored, at lengths around and beyond every kept size.
TEST_F(ProjectModelTest, TextsOfALargeProjectComeOutAsStoredOnEveryOpen)
{
    constexpr std::uint32_t kFeatures = 5000, kPointsEach = 3;
    // Starts with the number and a colon, then pads with c or cuts to the exact length: text(7, 5,
    // L'f') gives "7:fff", while text(123, 2, L'n') gives "12".
    auto text = [](std::uint32_t i, size_t length, wchar_t c)
    {
        std::wstring s = std::to_wstring(i) + L":";
        s.resize(length, c);
        return s;
    };
    // The remainders spread the lengths: feature names run from 1 to 200 characters, value names
    // to 90, values to 250 and point names to 20. Feature 1 gets 1 + 37 = 38 characters.
    auto featureName = [&](std::uint32_t id) { return text(id, 1 + id * 37 % 200, L'f'); };
    auto valueName = [&](std::uint32_t id) { return text(id, 1 + id * 11 % 90, L'n'); };
    auto value = [&](std::uint32_t id) { return text(id, 1 + id * 53 % 250, L'v'); };
    auto pointName = [&](std::uint32_t id) { return text(id, 1 + id * 7 % 20, L'p'); };

    std::vector<unsigned char> bytes = projtest::FileHeader();
    // Lets the record write its own body into memory, then appends it to the bytes with its type
    // and version, so the whole file is built without CUdfFile.
    auto put = [&](CUdfRecord& record)
    {
        CUdfMemFile body;
        ASSERT_TRUE(record.Write(body, 0, 0));
        projtest::Append(bytes, projtest::Record(record.m_nType, record.m_nVersion, 0x202, body.Data()));
    };
    CUdfProjectRecord project;
    put(project);
    std::uint32_t pointId = 0;
    for (std::uint32_t id = 1; id <= kFeatures; ++id)
    {
        CUdfFeatureRecord feature;
        feature.SetId(CFeatureId(id));
        feature.m_strName = featureName(id).c_str();
        feature.m_nKind = UDF_KIND_LINE;
        put(feature);
        CUdfAttributeRecord attribute;
        attribute.SetFeatureId(CFeatureId(id));
        attribute.m_strName = valueName(id).c_str();
        attribute.m_strValue = value(id).c_str();
        put(attribute);
        for (std::uint32_t k = 0; k < kPointsEach; ++k)
        {
            CUdfPointRecord point;
            point.SetFeatureId(CFeatureId(id));
            // Ids run on across features: feature 1 has points 1 to 3, feature 2 has 4 to 6, up to
            // 15000. The check after the open counts in the same way.
            point.m_nPointId = CPointId(++pointId);
            point.m_strName = pointName(pointId).c_str();
            point.m_tTime = 1600000000 + pointId;
            put(point);
        }
        CUdfFeatureEndRecord end;
        end.SetFeatureId(CFeatureId(id));
        put(end);
    }
    // Makes sure the file is really past 8 MB; shorter texts or fewer features would otherwise
    // leave the large read untested unnoticed.
    ASSERT_GT(bytes.size(), size_t(8) << 20);
    projtest::WriteHostFile("data/large.udf", bytes);

    for (int open = 0; open < 2; ++open)
    {
        SCOPED_TRACE(open);
        ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\large.udf"));
        ASSERT_EQ(doc->m_Features.size(), kFeatures);
        EXPECT_EQ(doc->GetPointCount(), kFeatures * kPointsEach);
        std::uint32_t expectedPoint = 0;
        // The running point number fits only if the features come in ascending id and each lists
        // its points in file order, so the order is checked along with the texts.
        for (const auto& [id, feature] : doc->m_Features)
        {
            ASSERT_EQ(feature->m_strName.Str(), featureName(id.Value()));
            ASSERT_EQ(feature->m_Attributes.GetCount(), 1);
            ASSERT_EQ(feature->m_Attributes.GetHead()->m_strName.Str(), valueName(id.Value()));
            ASSERT_EQ(feature->m_Attributes.GetHead()->m_strValue.Str(), value(id.Value()));
            for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
                ASSERT_EQ(feature->m_Points.GetNext(p)->m_strName.Str(), pointName(++expectedPoint));
        }
        EXPECT_EQ(expectedPoint, kFeatures * kPointsEach);
        // Closes the project so that the second round opens it after the first one's memory has
        // been given back.
        doc->DeleteContents();
    }
}
