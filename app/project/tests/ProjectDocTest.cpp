// The project document end to end: a new project, the logging operations and their hints, a
// reopen that finds the same model, and edits with their undo surviving a reopen.
#include "DocTestUtil.h"
#include "ProjectTestUtil.h"
#include "project/CPointTagStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

using namespace doctest;

namespace
{
constexpr double kLat = 0.8;
constexpr double kLon = -2.1;

struct Logged
{
    std::uint32_t pointFeature, lineFeature, areaFeature;
};

// Logs a point feature, a line of 5 points and an area of 4 points, as the logging code does.
Logged LogSample(COrvaFieldDoc& doc)
{
    Logged ids{};
    doc.m_LogTarget.m_nMode = 0;
    CLogFeature plot = MakeFeature(L"Plot", UDF_KIND_POINT, {{L"ID:", L"P-1"}, {L"Comment:", L"a, b"}});
    EXPECT_TRUE(doc.LogPosition(plot, MakePoint(L"pt1", kLat, kLon, 1000), true));
    ids.pointFeature = plot->GetId().Value();

    CLogFeature stream = MakeFeature(L"Stream", UDF_KIND_LINE, {{L"Width:", L"3 m"}, {L"Comment:", L""}});
    doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(doc.LogPosition(stream, MakePoint(L"s1", kLat + 0.001, kLon, 1010), true));
    doc.m_LogTarget.m_nMode = 2;
    for (int i = 2; i <= 5; ++i)
        EXPECT_TRUE(doc.LogPosition(stream, MakePoint(L"s", kLat + 0.001 * i, kLon, 1010 + i), true));
    EXPECT_TRUE(doc.EndFeature(stream.Get()));
    ids.lineFeature = stream->GetId().Value();

    CLogFeature stand = MakeFeature(L"Stand", UDF_KIND_AREA, {{L"Name:", L"North"}});
    auto* acreage = new CUdfAttributeRecord;
    acreage->m_strName = L"Acreage:";
    acreage->m_nValueKind = UDF_VALUE_NUMBER;
    acreage->m_dValue = 12.5;
    acreage->m_nDecimals = 6;
    stand->m_Attributes.AddTail(acreage);
    doc.m_LogTarget.m_nMode = 0;
    EXPECT_TRUE(doc.LogPosition(stand, MakePoint(L"a1", kLat, kLon + 0.001, 1100), true));
    doc.m_LogTarget.m_nMode = 2;
    for (int i = 2; i <= 4; ++i)
        EXPECT_TRUE(doc.LogPosition(stand, MakePoint(L"a", kLat + 0.0005 * i, kLon + 0.001, 1100 + i), true));
    EXPECT_TRUE(doc.EndFeature(stand.Get()));
    ids.areaFeature = stand->GetId().Value();
    doc.m_LogTarget.m_nMode = 0;
    return ids;
}

// Closes the document's project and opens it again in a new document.
void Reopen(std::unique_ptr<COrvaFieldDoc>& doc)
{
    const CString path = GetProjectApp().m_strProjectPath;
    doc->DeleteContents();
    doc = std::make_unique<COrvaFieldDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(path));
}

std::vector<CUdfPointRecord*> PointsOf(const CUdfFeatureRecord* f)
{
    std::vector<CUdfPointRecord*> pts;
    for (POSITION p = f->m_Points.GetHeadPosition(); p;)
        pts.push_back(f->m_Points.GetNext(p));
    return pts;
}

// Every loaded feature with its points in list order: id, position (in 1e-9 radians, height in
// millimetres), quality and time.
using Model = std::map<std::uint32_t, std::vector<std::array<long long, 6>>>;
Model Snapshot(const COrvaFieldDoc& doc)
{
    Model model;
    for (const auto& [id, feature] : doc.m_Features)
        for (const CUdfPointRecord* p : PointsOf(feature))
            model[id.Value()].push_back({p->m_nPointId.Value(), std::llround(p->m_dLatitude * 1e9),
                                         std::llround(p->m_dLongitude * 1e9),
                                         std::llround(p->m_dHeight * 1e3), p->m_nQuality, p->m_tTime});
    return model;
}

std::vector<std::wstring> ValueTexts(const CUdfFeatureRecord* f)
{
    std::vector<std::wstring> out;
    for (POSITION p = f->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* a = f->m_Attributes.GetNext(p);
        out.push_back(std::wstring(static_cast<LPCTSTR>(a->m_strName)) + L"=" +
                      static_cast<LPCTSTR>(a->GetValueText(true)));
    }
    return out;
}
} // namespace

class ProjectDocTest : public ::testing::Test
{
protected:
    AppFixture app;
    std::unique_ptr<COrvaFieldDoc> doc = std::make_unique<COrvaFieldDoc>();
    void SetUp() override
    {
        GetProjectApp().relocatePoint = [this](CUdfPointRecord* point, const CPointObservation& to)
        { return RelocatePoint(*doc, point, to); };
    }
    void TearDown() override
    {
        doc->DeleteContents();
        doc.reset();
    }
};

TEST_F(ProjectDocTest, LoggedPointsRaiseHintsAndReopenAsTheSameModel)
{
    app.NewProject(*doc, L"road");
    ASSERT_TRUE(doc->m_UdfFile.IsOpen());
    EXPECT_EQ(GetProjectApp().m_strProjectPath, CString(L"\\data\\road.UDF"));
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 1u);
    EXPECT_EQ((doc->GetNextPointId()).Value(), 1u);

    HintRecorder hints;
    const Logged ids = LogSample(*doc);
    // New features raise 16, points added to the feature being logged raise 17.
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGED), 3);
    EXPECT_EQ(hints.Count(HINT_POINT_ADDED), 7);
    EXPECT_EQ(ids.pointFeature, 1u);
    EXPECT_EQ(ids.lineFeature, 2u);
    EXPECT_EQ(ids.areaFeature, 3u);
    EXPECT_EQ(doc->GetPointCount(), 10u);
    EXPECT_EQ(doc->GetLastPoint()->m_nPointId.Value(), 10u);
    CString text;
    EXPECT_TRUE(doc->GetLogAnotherText(L"", text));
    EXPECT_EQ(text, CString(L"Log Another Stand"));

    Reopen(doc);
    ASSERT_EQ(doc->m_Features.size(), 3u);
    const CUdfFeatureRecord* plot = doc->FindFeature(CFeatureId(1));
    const CUdfFeatureRecord* stream = doc->FindFeature(CFeatureId(2));
    const CUdfFeatureRecord* stand = doc->FindFeature(CFeatureId(3));
    ASSERT_TRUE(plot && stream && stand);
    EXPECT_EQ(plot->m_strName, CString(L"Plot"));
    EXPECT_EQ(PointIds(plot), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(PointIds(stream), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
    EXPECT_EQ(PointIds(stand), (std::vector<std::uint32_t>{7, 8, 9, 10}));
    EXPECT_EQ(ValueTexts(plot), (std::vector<std::wstring>{L"ID:=P-1", L"Comment:=a, b"}));
    EXPECT_EQ(ValueTexts(stand), (std::vector<std::wstring>{L"Name:=North", L"Acreage:=12.500000"}));
    EXPECT_TRUE(plot->m_pEndRecord && stream->m_pEndRecord && stand->m_pEndRecord);
    EXPECT_TRUE(doc->m_OpenFeatures.empty());
    EXPECT_DOUBLE_EQ(stream->m_Points.GetTail()->m_dLatitude, kLat + 0.005);
    EXPECT_EQ(doc->GetPointCount(), 10u);
    EXPECT_EQ(doc->m_FirstTime, 1000u);
    EXPECT_EQ(doc->m_LastTime, 1104u);
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 4u);
    EXPECT_EQ(doc->GetNextPointId().Value(), 11u);
    std::vector<CString> names;
    doc->GetFeatureNames(names);
    EXPECT_EQ(names, (std::vector<CString>{L"Plot", L"Stream", L"Stand"}));
    // The close wrote the summary into the project record; the open cleared its flag again.
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(GetProjectApp().m_Zone.m_nZone[0], 5);
    EXPECT_EQ(GetProjectApp().m_Zone.m_nNumber1[0], 17);
}

// Texts of every length a record's memory is kept for and longer ones (feature names and values
// up to 200 characters, point names up to their 20) are read into a project, copied out, and the
// project closed; a second project with other texts, opened into the memory the first gave back,
// holds exactly its own texts, and the copies of the first stay as they were.
TEST_F(ProjectDocTest, AProjectOpenedAfterAnotherHoldsOnlyItsOwnTexts)
{
    struct Feature
    {
        std::wstring name, valueName, value;
        std::vector<std::wstring> points;
    };
    // Texts of feature i start with its number and are filled up to their length with c.
    auto text = [](int i, size_t length, wchar_t c)
    {
        std::wstring s = std::to_wstring(i) + L":";
        s.resize(length, c);
        return s;
    };
    auto make = [&](wchar_t c, int shift)
    {
        std::vector<Feature> features;
        for (int i = 0; i < 40; ++i)
        {
            Feature f{text(i, 1 + (i * 37 + shift) % 200, c),
                      text(i, 1 + (i * 11 + shift) % 90, c),
                      text(i, 1 + (i * 53 + shift) % 200, c),
                      {}};
            for (int k = 0; k < 1 + i % 4; ++k)
                f.points.push_back(text(k, 1 + (i * 5 + k * 7 + shift) % 20, c));
            features.push_back(f);
        }
        return features;
    };
    auto log = [&](const std::vector<Feature>& features)
    {
        for (const Feature& f : features)
        {
            CLogFeature feature = MakeFeature(f.name.c_str(), UDF_KIND_LINE, {{f.valueName, f.value}});
            doc->m_LogTarget.m_nMode = 0;
            for (size_t k = 0; k < f.points.size(); ++k)
            {
                EXPECT_TRUE(doc->LogPosition(
                    feature, MakePoint(f.points[k].c_str(), kLat + 0.001 * k, kLon, 1000), true));
                doc->m_LogTarget.m_nMode = 2;
            }
            // A point feature was ended with its point.
            if (!feature->m_pEndRecord)
                EXPECT_TRUE(doc->EndFeature(feature.Get()));
        }
        doc->m_LogTarget.m_nMode = 0;
    };
    auto expectModel = [&](const std::vector<Feature>& features)
    {
        ASSERT_EQ(doc->m_Features.size(), features.size());
        for (size_t i = 0; i < features.size(); ++i)
        {
            SCOPED_TRACE(i);
            const CUdfFeatureRecord* f = doc->FindFeature(CFeatureId(static_cast<std::uint32_t>(i + 1)));
            ASSERT_TRUE(f);
            EXPECT_EQ(f->m_strName.Str(), features[i].name);
            EXPECT_EQ(ValueTexts(f),
                      std::vector<std::wstring>{features[i].valueName + L"=" + features[i].value});
            std::vector<std::wstring> points;
            for (const CUdfPointRecord* p : PointsOf(f))
                points.push_back(p->m_strName.Str());
            EXPECT_EQ(points, features[i].points);
        }
    };

    const std::vector<Feature> first = make(L'a', 0), second = make(L'b', 17);
    app.NewProject(*doc, L"first");
    log(first);
    Reopen(doc);
    expectModel(first);
    std::vector<CString> copies;
    CStringList listed;
    for (const auto& [id, f] : doc->m_Features)
    {
        copies.push_back(f->m_strName);
        listed.AddTail(f->m_Attributes.GetHead()->m_strValue);
        for (const CUdfPointRecord* p : PointsOf(f))
            copies.push_back(p->m_strName);
    }
    doc->DeleteContents();
    doc = std::make_unique<COrvaFieldDoc>();

    app.NewProject(*doc, L"second");
    log(second);
    Reopen(doc);
    expectModel(second);
    size_t at = 0;
    POSITION value = listed.GetHeadPosition();
    for (const Feature& f : first)
    {
        EXPECT_EQ(copies[at++].Str(), f.name);
        EXPECT_EQ(listed.GetNext(value).Str(), f.value);
        for (const std::wstring& point : f.points)
            EXPECT_EQ(copies[at++].Str(), point);
    }
}

TEST_F(ProjectDocTest, OffsetIsAppliedOnceAndIdsOfDeletedPointsAreNotGivenAgain)
{
    app.NewProject(*doc, L"offset");
    CLogFeature line = MakeFeature(L"Stream", UDF_KIND_LINE);
    CUdfOwner<CUdfPointRecord> made = MakePoint(L"o", kLat, kLon, 5);
    CUdfPointRecord* shifted = made.get();
    shifted->SetOffset(1.0, 100.0);
    shifted->m_nOffsetFlag = 1;
    EXPECT_TRUE(doc->LogPosition(line, std::move(made), true));
    // In memory the offset is applied and forgotten.
    EXPECT_DOUBLE_EQ(shifted->m_dLatitude, kLat + 100.0 * 1e-6);
    EXPECT_EQ(shifted->m_nOffsetFlag, 0);
    doc->m_LogTarget.m_nMode = 2;
    EXPECT_TRUE(doc->LogPosition(line, MakePoint(L"b", kLat + 0.01, kLon, 6), true));
    EXPECT_TRUE(doc->LogPosition(line, MakePoint(L"c", kLat + 0.02, kLon, 7), true));
    // Re-ordering rewrites the points in place; the first point must not take its offset twice.
    ASSERT_TRUE(doc->ReverseFeature(line.Get()));
    EXPECT_TRUE(doc->DeletePoint(line->m_Points.GetHead())); // point 3, the largest id
    Reopen(doc);
    const CUdfFeatureRecord* reread = doc->FindFeature(CFeatureId(1));
    ASSERT_TRUE(reread);
    EXPECT_EQ(PointIds(reread), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_DOUBLE_EQ(reread->m_Points.GetTail()->m_dLatitude, kLat + 100.0 * 1e-6);
    EXPECT_EQ(doc->GetNextPointId().Value(), 4u);
}

TEST_F(ProjectDocTest, MovePointOrdersInMemoryAndInTheFile)
{
    struct Case
    {
        int p, q; // 1-based list places; q 0 = none
        std::vector<std::uint32_t> order;
    };
    const Case cases[] = {
        {4, 1, {4, 1, 2, 3, 5}},
        {1, 3, {2, 3, 1, 4, 5}},
        {2, 0, {1, 3, 4, 5, 2}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        app.NewProject(*doc, L"move" + std::to_wstring(n++));
        CLogFeature line = MakeFeature(L"Road", UDF_KIND_LINE);
        doc->m_LogTarget.m_nMode = 0;
        for (int i = 1; i <= 5; ++i)
        {
            EXPECT_TRUE(doc->LogPosition(line, MakePoint(L"v", kLat + i * 0.001, kLon, i), true));
            doc->m_LogTarget.m_nMode = 2;
        }
        doc->m_LogTarget.m_nMode = 0;
        const std::vector<CUdfPointRecord*> pts = PointsOf(line.Get());
        EXPECT_TRUE(doc->MovePoint(pts[static_cast<size_t>(c.p - 1)],
                                   c.q ? pts[static_cast<size_t>(c.q - 1)] : nullptr));
        EXPECT_EQ(PointIds(line.Get()), c.order);
        Reopen(doc);
        EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(1))), c.order);
    }
}

// Adds a record of a type this program passes over, `length` bytes long, at the end of the file
// on the host: a hole of a sparse file, so that the records logged next lie past it.
void AddSkippedRecord(const std::string& host, std::uint32_t length)
{
    const int fd = ::open(host.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << host;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    unsigned char header[14] = {};
    const std::uint32_t type = 0x70, status = UDF_STATUS_ADDED | UDF_STATUS_ONCE_ADDED;
    const std::uint16_t version = 1;
    std::memcpy(header, &type, 4);
    std::memcpy(header + 4, &version, 2);
    std::memcpy(header + 6, &status, 4);
    std::memcpy(header + 10, &length, 4);
    EXPECT_EQ(::pwrite(fd, header, sizeof header, end), static_cast<ssize_t>(sizeof header));
    EXPECT_EQ(::ftruncate(fd, end + static_cast<off_t>(sizeof header) + length), 0);
    ::close(fd);
}

// A project that has grown past 2 and past 4 GB: a line logged beyond each mark has a point moved
// in it, and a point feature beyond each is deleted and restored by the undo, and another one
// deleted for good; every rewrite lands on the record's own place (past 4 GB a place kept in 32
// bits would wrap onto the start of the file), as the reopen shows.
TEST_F(ProjectDocTest, RecordsPastTwoAndFourGigabytesAreDeletedRestoredAndMovedInPlace)
{
    app.NewProject(*doc, L"season");
    const std::string host = projtest::HostPath("data/season.UDF");
    const Logged sample = LogSample(*doc);
    const Model sampleModel = Snapshot(*doc);
    constexpr std::uint32_t kSkipped = 0x8C000000u; // 2.19 GiB
    struct Beyond
    {
        std::uint32_t line, kept, gone;
    };
    std::vector<Beyond> logged;
    for (int mark = 1; mark <= 2; ++mark)
    {
        SCOPED_TRACE(mark);
        doc->DeleteContents();
        AddSkippedRecord(host, kSkipped);
        Reopen(doc);
        ASSERT_GT(static_cast<ULONGLONG>(doc->m_UdfFile.GetLength()), mark * 0x80000000ull);
        Beyond ids{};
        CLogFeature line = MakeFeature(L"Road", UDF_KIND_LINE);
        doc->m_LogTarget.m_nMode = 0;
        for (int i = 1; i <= 5; ++i)
        {
            EXPECT_TRUE(doc->LogPosition(line, MakePoint(L"v", kLat + i * 0.001, kLon, i), true));
            doc->m_LogTarget.m_nMode = 2;
        }
        EXPECT_TRUE(doc->EndFeature(line.Get()));
        ids.line = line->GetId().Value();
        const std::vector<CUdfPointRecord*> pts = PointsOf(line.Get());
        EXPECT_GT(pts[0]->m_nPosition, mark * 0x80000000ull);
        EXPECT_TRUE(doc->MovePoint(pts[3], pts[0]));
        for (std::uint32_t* id : {&ids.kept, &ids.gone})
        {
            CLogFeature post = MakeFeature(L"Post", UDF_KIND_POINT);
            doc->m_LogTarget.m_nMode = 0;
            EXPECT_TRUE(doc->LogPosition(post, MakePoint(L"p", kLat, kLon + 0.002, 20), true));
            *id = post->GetId().Value();
        }
        doc->m_LogTarget.m_nMode = 0;
        CUdfFeatureRecord* kept = doc->FindFeature(CFeatureId(ids.kept));
        ASSERT_NE(kept, nullptr);
        doc->m_Undo.m_nKind = UNDO_DELETE_FEATURE;
        doc->m_Undo.m_DeletedFeature = MakeUdfRecord<CUdfFeatureRecord>(*kept);
        EXPECT_TRUE(doc->DeleteFeature(kept));
        EXPECT_EQ(doc->FindFeature(CFeatureId(ids.kept)), nullptr);
        EXPECT_TRUE(doc->Undo()) << "restored from its records past the mark";
        EXPECT_NE(doc->FindFeature(CFeatureId(ids.kept)), nullptr);
        EXPECT_TRUE(doc->DeleteFeature(doc->FindFeature(CFeatureId(ids.gone))));
        logged.push_back(ids);
    }
    Reopen(doc);
    for (const Beyond& ids : logged)
    {
        EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(ids.line))).size(), 5u);
        const std::vector<std::uint32_t> order = PointIds(doc->FindFeature(CFeatureId(ids.line)));
        ASSERT_EQ(order.size(), 5u);
        const std::uint32_t first = std::min({order[0], order[1], order[2], order[3], order[4]});
        EXPECT_EQ(order, (std::vector<std::uint32_t>{first + 3, first, first + 1, first + 2, first + 4}));
        EXPECT_NE(doc->FindFeature(CFeatureId(ids.kept)), nullptr);
        EXPECT_EQ(doc->FindFeature(CFeatureId(ids.gone)), nullptr);
    }
    // The records before the marks are as they were logged.
    Model front = Snapshot(*doc);
    for (auto it = front.begin(); it != front.end();)
        it = sampleModel.count(it->first) ? std::next(it) : front.erase(it);
    EXPECT_EQ(front, sampleModel);
    EXPECT_NE(doc->FindFeature(CFeatureId(sample.lineFeature)), nullptr);
    doc->DeleteContents();
    std::filesystem::remove(host);
}

TEST_F(ProjectDocTest, ReverseAndMoveRefuseMixedVersions)
{
    app.NewProject(*doc, L"reverse");
    CLogFeature line = MakeFeature(L"Road", UDF_KIND_LINE);
    for (int i = 1; i <= 5; ++i)
    {
        CUdfOwner<CUdfPointRecord> point = MakePoint(L"v", kLat + i * 0.001, kLon, i);
        if (i == 5)
            point->m_nVersion = 1; // an older point record among newer ones
        EXPECT_TRUE(doc->LogPosition(line, std::move(point), true));
        doc->m_LogTarget.m_nMode = 2;
    }
    doc->m_LogTarget.m_nMode = 0;
    const auto before = projtest::ReadHostFile("data/reverse.UDF");
    // Records of different versions cannot take each other's places: nothing is rewritten, and
    // each refused edit says so once.
    const size_t shown = app.messages.size();
    EXPECT_FALSE(doc->ReverseFeature(line.Get()));
    EXPECT_EQ(app.messages.size(), shown + 1);
    EXPECT_EQ(PointIds(line.Get()), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(projtest::ReadHostFile("data/reverse.UDF"), before);
    // Moves whose walk passes the older record: the last point to the front, the first to the end.
    const std::vector<CUdfPointRecord*> pts = PointsOf(line.Get());
    const std::pair<CUdfPointRecord*, CUdfPointRecord*> moves[] = {{pts[4], pts[0]}, {pts[0], nullptr}};
    for (const auto& [p, q] : moves)
    {
        const size_t said = app.messages.size();
        EXPECT_FALSE(doc->MovePoint(p, q));
        EXPECT_EQ(app.messages.size(), said + 1);
        EXPECT_EQ(PointIds(line.Get()), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(projtest::ReadHostFile("data/reverse.UDF"), before);
    }
    EXPECT_TRUE(doc->DeletePoint(line->m_Points.GetTail()));
    ASSERT_TRUE(doc->ReverseFeature(line.Get()));
    EXPECT_EQ(PointIds(line.Get()), (std::vector<std::uint32_t>{4, 3, 2, 1}));
    Reopen(doc);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(1))), (std::vector<std::uint32_t>{4, 3, 2, 1}));
}

TEST_F(ProjectDocTest, DeletesAndTheirUndoSurviveReopen)
{
    app.NewProject(*doc, L"undo");
    const Logged ids = LogSample(*doc);
    HintRecorder hints;

    // Delete vertex 4 of the line, then undo it: it comes back before point 5.
    CUdfFeatureRecord* stream = doc->FindFeature(CFeatureId(ids.lineFeature));
    CUdfPointRecord* victim = nullptr;
    for (POSITION p = stream->m_Points.GetHeadPosition(); p;)
    {
        CUdfPointRecord* point = stream->m_Points.GetNext(p);
        if (point->m_nPointId.Value() == 4)
            victim = point;
    }
    ASSERT_TRUE(victim);
    doc->m_Undo.m_nKind = UNDO_DELETE_VERTEX;
    doc->m_Undo.m_DeletedPoint = MakeUdfRecord<CUdfPointRecord>(*victim);
    doc->m_Undo.m_nAnchorPointId = CPointId(5);
    EXPECT_TRUE(doc->DeletePoint(victim));
    EXPECT_EQ(PointIds(stream), (std::vector<std::uint32_t>{2, 3, 5, 6}));
    EXPECT_EQ(hints.Count(HINT_FEATURE_CHANGING), 1);
    CString text;
    doc->GetUndoText(text);
    EXPECT_EQ(text, CString(L"Undo Delete Vertex"));
    EXPECT_TRUE(doc->Undo());
    EXPECT_EQ(doc->m_Undo.m_nKind, 0u);
    EXPECT_EQ(PointIds(stream), (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));

    // Delete the area feature, then undo.
    CUdfFeatureRecord* stand = doc->FindFeature(CFeatureId(ids.areaFeature));
    doc->m_Undo.m_nKind = UNDO_DELETE_FEATURE;
    doc->m_Undo.m_DeletedFeature = MakeUdfRecord<CUdfFeatureRecord>(*stand);
    EXPECT_TRUE(doc->DeleteFeature(stand));
    EXPECT_EQ(doc->FindFeature(CFeatureId(ids.areaFeature)), nullptr);
    EXPECT_TRUE(doc->Undo());
    ASSERT_NE(doc->FindFeature(CFeatureId(ids.areaFeature)), nullptr);

    // Delete the point feature for good.
    EXPECT_TRUE(doc->DeletePoint(doc->FindFeature(CFeatureId(ids.pointFeature))->m_Points.GetHead()));
    EXPECT_EQ(doc->FindFeature(CFeatureId(ids.pointFeature)), nullptr);
    EXPECT_EQ(doc->GetPointCount(), 9u);

    Reopen(doc);
    EXPECT_EQ(doc->FindFeature(CFeatureId(ids.pointFeature)), nullptr);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(ids.lineFeature))),
              (std::vector<std::uint32_t>{2, 3, 4, 5, 6}));
    ASSERT_NE(doc->FindFeature(CFeatureId(ids.areaFeature)), nullptr);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(ids.areaFeature))),
              (std::vector<std::uint32_t>{7, 8, 9, 10}));
    EXPECT_EQ(ValueTexts(doc->FindFeature(CFeatureId(ids.areaFeature))).size(), 2u);
    // The deleted feature's id is still taken.
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 4u);
}

// The map edits that the undo reverses by relocating, deleting a point or deleting a feature:
// each edit is made as the map tools make it, and its undo brings back the model as it was,
// in memory and after a reopen. The id of an undone new feature stays taken.
TEST_F(ProjectDocTest, MapEditsUndoneStayUndoneAfterReopen)
{
    struct Case
    {
        const wchar_t* undoText;
        std::function<void(COrvaFieldDoc&, const Logged&)> edit;
        std::uint32_t nextFeatureId;
    };
    CProjectApp& a = GetProjectApp();
    const Case cases[] = {
        {L"Undo Move Vertex",
         [&a](COrvaFieldDoc& d, const Logged& ids)
         {
             CUdfPointRecord* p = PointsOf(d.FindFeature(CFeatureId(ids.lineFeature)))[2];
             d.m_Undo.m_nKind = UNDO_MOVE_VERTEX;
             d.m_Undo.m_dFormerLat = p->m_dLatitude;
             d.m_Undo.m_dFormerLon = p->m_dLongitude;
             d.SetUndoTarget(p, nullptr);
             d.m_Undo.m_Former = {CPointObservation::Of(*p)};
             a.relocatePoint(p, Moved(*p, 0.01, -0.02));
         },
         4},
        {L"Undo Move Feature",
         [&a](COrvaFieldDoc& d, const Logged& ids)
         {
             CUdfFeatureRecord* f = d.FindFeature(CFeatureId(ids.areaFeature));
             d.m_Undo.m_nKind = UNDO_MOVE_FEATURE;
             d.m_Undo.m_dLatOffset = 0.25;
             d.m_Undo.m_dLonOffset = -0.125;
             d.m_Undo.m_pFeature = f;
             for (CUdfPointRecord* p : PointsOf(f))
             {
                 d.m_Undo.m_Former.push_back(CPointObservation::Of(*p));
                 a.relocatePoint(p, Moved(*p, 0.25, -0.125));
             }
         },
         4},
        {L"Undo Insert Vertex",
         [](COrvaFieldDoc& d, const Logged& ids)
         {
             // Logged into the line, then moved between its second and third point.
             CUdfFeatureRecord* f = d.FindFeature(CFeatureId(ids.lineFeature));
             const std::vector<CUdfPointRecord*> pts = PointsOf(f);
             CUdfOwner<CUdfPointRecord> made =
                 MakePoint(L"s", (pts[1]->m_dLatitude + pts[2]->m_dLatitude) / 2, kLon, 0);
             CUdfPointRecord* v = made.get();
             CLogFeature into = CLogFeature::OfProject(f);
             EXPECT_TRUE(d.LogPosition(into, std::move(made), true));
             EXPECT_TRUE(d.MovePoint(v, pts[2]));
             ASSERT_EQ(PointIds(f), (std::vector<std::uint32_t>{2, 3, 11, 4, 5, 6}));
             d.m_Undo.m_nKind = UNDO_INSERT_VERTEX;
             d.SetUndoTarget(v, nullptr);
         },
         4},
        {L"Undo New Feature",
         [](COrvaFieldDoc& d, const Logged&)
         {
             CLogFeature f = MakeFeature(L"Plot", UDF_KIND_POINT, {{L"ID:", L"P-2"}});
             EXPECT_TRUE(d.LogPosition(f, MakePoint(L"pt2", kLat, kLon - 0.001, 2000), true));
             d.m_Undo.m_nKind = UNDO_NEW_FEATURE;
             d.m_Undo.m_pFeature = f.Get();
         },
         5},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        app.NewProject(*doc, L"edit" + std::to_wstring(n++));
        const Logged ids = LogSample(*doc);
        const Model before = Snapshot(*doc);
        c.edit(*doc, ids);
        ASSERT_NE(Snapshot(*doc), before);
        CString text;
        doc->GetUndoText(text);
        EXPECT_EQ(text, CString(c.undoText));
        ASSERT_TRUE(doc->Undo());
        EXPECT_EQ(doc->m_Undo.m_nKind, 0u);
        EXPECT_EQ(Snapshot(*doc), before);
        EXPECT_EQ(doc->GetPointCount(), 10u);
        Reopen(doc);
        EXPECT_EQ(Snapshot(*doc), before);
        EXPECT_EQ(doc->GetNextFeatureId().Value(), c.nextFeatureId);
    }
}

TEST_F(ProjectDocTest, UndoKindsWithoutAnUndoAndTheRecordClearedWithTheProject)
{
    app.NewProject(*doc, L"kinds");
    const Logged ids = LogSample(*doc);
    doc->m_Undo.m_nKind = UNDO_MERGE_FEATURES;
    EXPECT_FALSE(doc->Undo());
    CString text;
    doc->GetUndoText(text);
    EXPECT_EQ(text, CString(L"Undo Merge Features"));
    // An undo record of a new feature deletes it.
    doc->m_Undo.m_nKind = UNDO_NEW_FEATURE;
    doc->m_Undo.m_pFeature = doc->FindFeature(CFeatureId(ids.pointFeature));
    EXPECT_TRUE(doc->Undo());
    EXPECT_EQ(doc->FindFeature(CFeatureId(ids.pointFeature)), nullptr);
    // A pending undo record never outlives its project.
    doc->m_Undo.m_nKind = UNDO_MOVE_VERTEX;
    doc->m_Undo.m_pTarget = doc->FindFeature(CFeatureId(ids.lineFeature))->m_Points.GetHead();
    doc->DeleteContents();
    EXPECT_EQ(doc->m_Undo.m_nKind, 0u);
    EXPECT_EQ(doc->m_Undo.m_pTarget, nullptr);
}

TEST_F(ProjectDocTest, SplitMakesANewFeatureThatReopens)
{
    app.NewProject(*doc, L"split");
    const Logged ids = LogSample(*doc);
    CUdfFeatureRecord* stream = doc->FindFeature(CFeatureId(ids.lineFeature));
    const std::vector<CUdfPointRecord*> pts = PointsOf(stream);
    // A = second point (id 3), B = fourth (id 5): ids 3 and 4 move to the new feature, 5 is copied.
    ASSERT_TRUE(doc->SplitFeature(pts[1], pts[3]));
    EXPECT_EQ(PointIds(stream), (std::vector<std::uint32_t>{2, 5, 6}));
    const CUdfFeatureRecord* split = doc->FindFeature(CFeatureId(4));
    ASSERT_TRUE(split);
    EXPECT_EQ(PointIds(split), (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_EQ(split->m_strName, CString(L"Stream"));
    Reopen(doc);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(ids.lineFeature))), (std::vector<std::uint32_t>{2, 5, 6}));
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(4))), (std::vector<std::uint32_t>{11, 12, 13}));
    EXPECT_EQ(ValueTexts(doc->FindFeature(CFeatureId(4))).size(), 2u);
}

// The new feature of a split is written before any point leaves the old one: on a full card the
// split changes nothing, in memory or in the file.
TEST_F(ProjectDocTest, ASplitThatCannotBeWrittenLosesNoPoint)
{
    app.NewProject(*doc, L"fullsplit");
    const Logged ids = LogSample(*doc);
    CUdfFeatureRecord* stream = doc->FindFeature(CFeatureId(ids.lineFeature));
    const std::vector<std::uint32_t> before = PointIds(stream);
    const std::vector<CUdfPointRecord*> pts = PointsOf(stream);
    const size_t features = doc->m_Features.size();
    {
        projtest::FileSizeLimit full(static_cast<std::uint64_t>(doc->m_UdfFile.m_File.GetLength()));
        EXPECT_FALSE(doc->SplitFeature(pts[1], pts[3]));
    }
    EXPECT_EQ(PointIds(stream), before);
    EXPECT_EQ(doc->m_Features.size(), features);
    Reopen(doc);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(ids.lineFeature))), before);
    EXPECT_EQ(doc->m_Features.size(), features);
}

TEST_F(ProjectDocTest, LinksAddedAndRemovedInOneSessionLeaveNoTrace)
{
    app.NewProject(*doc, L"links");
    LogSample(*doc);
    CFeatureChange a;
    a.m_nFirstId = CFeatureId(3);
    a.m_nSecondId = CFeatureId(1);
    a.m_nFlags = 0x20;
    CFeatureChange b;
    b.m_nFirstId = CFeatureId(1);
    b.m_nSecondId = CFeatureId(2);
    ASSERT_TRUE(doc->AddFeatureChange(a));
    ASSERT_TRUE(doc->AddFeatureChange(b));
    EXPECT_EQ(doc->GetFeatureEditFlags(doc->FindFeature(CFeatureId(3))) & 0x20u, 0x20u);
    ASSERT_EQ(doc->FindFeatureChanges(CFeatureId(1))->size(), 2u);
    CFeatureChange stored = *doc->FindFeatureChanges(CFeatureId(3))->front();
    EXPECT_NE(stored.m_nPosition, 0u);
    ASSERT_TRUE(doc->RemoveFeatureChange(stored));
    EXPECT_EQ(doc->FindFeatureChanges(CFeatureId(1))->size(), 1u);
    EXPECT_TRUE(doc->FindFeatureChanges(CFeatureId(3))->empty());
    Reopen(doc);
    // Only the second link is stored, and the project record was not hit by the removal.
    ASSERT_EQ(doc->m_FeatureChanges.size(), 1u);
    EXPECT_EQ(doc->GetFirstFeatureChange()->m_nFirstId.Value(), 1u);
    EXPECT_EQ(doc->GetNextFeatureChange(), nullptr);
    EXPECT_EQ(doc->m_Features.size(), 3u);
}

// Points' quality values are filed by point id as the read meets them: one tag a point, the last
// one stored of each (wherever it lies in the file and whatever lies between), kind 12 apart, the
// values as stored; deleted and malformed tags leave the earlier one. The file's thousands of tags
// cross its read buffer's refills, so tags are taken both from the buffer and as whole records.
TEST_F(ProjectDocTest, PointQualityValuesReopenAsTheLastOneStoredOfEachPoint)
{
    app.NewProject(*doc, L"tags");
    const Logged ids = LogSample(*doc);
    auto append = [&](CUdfBlobRecord& blob) { EXPECT_TRUE(doc->AppendRecord(&blob, 2)); };
    auto kind9 = [&](std::uint32_t id, float v)
    {
        CUdfBlobRecord b;
        b.SetKind9(CPointId(id), v, v + 1, v + 2, v + 3);
        append(b);
    };
    auto kind11 = [&](std::uint32_t id, float v, int n)
    {
        CUdfBlobRecord b;
        b.SetKind11(CPointId(id), v, v + 1, v + 2, v + 3, n);
        append(b);
    };
    // Tags of points the project does not hold are filed all the same, as those of deleted points.
    for (std::uint32_t id = 1000; id < 4000; ++id)
        kind11(id, static_cast<float>(id) * 0.25f, static_cast<int>(id % 7) - 3);
    kind9(5, 1.5f);
    kind11(3, 2.5f, -2);
    kind9(4, 3.5f);
    kind11(5, 4.5f, 6); // replaces point 5's kind 9, three records after it
    CUdfBlobRecord accuracy;
    accuracy.SetKind12(CPointId(3), 0.5f, 0.75f, 1.25f);
    append(accuracy);
    kind9(1000, 9.5f); // replaces the first of the thousands, far behind it
    CUdfBlobRecord deleted;
    deleted.SetKind9(CPointId(3), 7.5f, 0, 0, 0);
    append(deleted);
    {
        // Marked deleted as the program marks a stored blob: the record read back from its place.
        LONGLONG at = 0;
        ASSERT_TRUE(doc->m_UdfFile.Seek(static_cast<LONGLONG>(deleted.m_nPosition)));
        const CUdfOwner<CUdfRecord> stored = doc->m_UdfFile.ReadRecord(at, false);
        ASSERT_TRUE(stored);
        ASSERT_TRUE(doc->m_UdfFile.UpdateRecordStatus(stored.get(), UDF_STATUS_DELETED, false));
    }
    // Too short for kind 11 (20 bytes): not a tag; and a kind 9 with a name, which is one.
    const unsigned char shortData[20] = {0, 0, 0x80, 0x40}; // point 4 as a float
    CUdfBlobRecord malformed;
    malformed.SetData(UDF_BLOB_QUALITY_EX, CString(), shortData, sizeof shortData);
    append(malformed);
    unsigned char namedData[20] = {};
    const float namedValues[5] = {2.0f, 8.5f, 9.5f, 10.5f, 11.5f}; // point 2
    std::memcpy(namedData, namedValues, sizeof namedData);
    CUdfBlobRecord named;
    named.SetData(UDF_BLOB_QUALITY, CString(L"GPS"), namedData, sizeof namedData);
    append(named);
    // Point 6's feature is deleted: its tag stays filed under its id.
    kind9(6, 12.5f);
    ASSERT_TRUE(doc->DeleteFeature(doc->FindFeature(CFeatureId(ids.lineFeature))));

    Reopen(doc);
    struct Case
    {
        std::uint32_t id;
        std::uint32_t kind; // 0: no tag
        float v1;
        int value;
    };
    const Case cases[] = {{1, 0, 0, 0},       {2, 9, 8.5f, 0},     {3, 11, 2.5f, -2},      {4, 9, 3.5f, 0},
                          {5, 11, 4.5f, 6},   {6, 9, 12.5f, 0},    {1000, 9, 9.5f, 0},     {1001, 11, 250.25f, 0},
                          {2345, 11, 586.25f, 0}, {3999, 11, 999.75f, 2}, {4000, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        const CPointTag* tag = doc->m_PointQuality.Find(CPointId(c.id));
        ASSERT_EQ(tag != nullptr, c.kind != 0);
        if (!tag)
            continue;
        CPointId id;
        float v1 = 0, v2 = 0, v3 = 0, v4 = 0;
        int value = 99;
        if (c.kind == 9)
        {
            ASSERT_TRUE(tag->GetKind9(id, v1, v2, v3, v4));
            EXPECT_FALSE(tag->GetKind11(id, v1, v2, v3, v4, value));
        }
        else
            ASSERT_TRUE(tag->GetKind11(id, v1, v2, v3, v4, value));
        EXPECT_EQ(id, CPointId(c.id));
        EXPECT_EQ(v1, c.v1);
        EXPECT_EQ(v4, c.id == 2 ? 11.5f : c.v1 + 3);
        if (c.kind == 11)
        {
            // The whole number as stored: the id's remainder by 7, less 3, for the thousands.
            EXPECT_EQ(value, c.id >= 1000 ? static_cast<int>(c.id % 7) - 3 : c.value);
        }
    }
    EXPECT_EQ(doc->m_PointQuality.size(), 3000u + 5u);
    ASSERT_EQ(doc->m_Kind12Records.size(), 1u);
    CPointId id;
    float e1 = 0, e2 = 0, e3 = 0;
    ASSERT_TRUE(doc->m_Kind12Records.Find(CPointId(3))->GetKind12(id, e1, e2, e3));
    EXPECT_EQ(std::make_tuple(e1, e2, e3), std::make_tuple(0.5f, 0.75f, 1.25f));
    EXPECT_FALSE(doc->m_PointQuality.Find(CPointId(3))->GetKind12(id, e1, e2, e3));
}

// Tags kept one by one (as the logging dialogs keep them) stay one a point, found by id, whatever
// the order they come in.
TEST(PointTagStore, KeepsOneTagAPointInAnyOrder)
{
    CPointTagStore store;
    const std::uint32_t order[] = {5, 1, 9000, 3, 5, 2, 7000, 1};
    float v = 0;
    for (std::uint32_t id : order)
    {
        CPointTag tag;
        tag.m_nPointId = CPointId(id);
        tag.m_nKind = UDF_BLOB_QUALITY;
        tag.m_fValues[0] = ++v;
        store.Keep(tag);
    }
    EXPECT_EQ(store.size(), 6u);
    const std::pair<std::uint32_t, float> expected[] = {{1, 8}, {2, 6}, {3, 4}, {5, 5}, {7000, 7}, {9000, 3}};
    for (const auto& [id, first] : expected)
    {
        const CPointTag* tag = store.Find(CPointId(id));
        ASSERT_TRUE(tag) << id;
        EXPECT_EQ(tag->m_fValues[0], first) << id;
    }
    EXPECT_FALSE(store.Find(CPointId(4)));
    EXPECT_FALSE(store.Find(CPointId(9001)));
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_FALSE(store.Find(CPointId(1)));
}

TEST_F(ProjectDocTest, ReadKeepsBlobsAndDropsOrphansAndEmptyFeatures)
{
    app.NewProject(*doc, L"blobs");
    LogSample(*doc);
    CUdfBlobRecord q1, q2, mark, flags;
    q1.SetKind9(CPointId(2), 1.f, 2.f, 3.f, 4.f);
    q2.SetKind9(CPointId(2), 5.f, 6.f, 7.f, 8.f);
    EXPECT_TRUE(doc->AppendRecord(&q1, 2));
    EXPECT_TRUE(doc->AppendRecord(&q2, 2));
    EXPECT_TRUE(doc->AppendRawDataMark(L"raw", 3, 10, 77, 88));
    // An orphan point (no feature 99) and a feature without points.
    CUdfPointRecord orphan;
    orphan.SetFeatureId(CFeatureId(99));
    orphan.m_nPointId = CPointId(500);
    EXPECT_TRUE(doc->AppendRecord(&orphan, 2));
    CUdfFeatureRecord empty;
    empty.m_strName = L"Empty";
    empty.SetId(doc->GetNextFeatureId());
    EXPECT_TRUE(doc->AppendFeature(&empty, 2));
    Reopen(doc);
    EXPECT_TRUE(app.Shown(L"Removed 1 feature(s)"));
    EXPECT_EQ(doc->m_Features.size(), 3u);
    ASSERT_EQ(doc->m_PointQuality.size(), 1u);
    ASSERT_TRUE(doc->m_PointQuality.Contains(CPointId(2)));
    CPointId id;
    float v1, v2, v3, v4;
    ASSERT_TRUE(doc->m_PointQuality.Find(CPointId(2))->GetKind9(id, v1, v2, v3, v4));
    EXPECT_EQ(v1, 5.f);
    ASSERT_EQ(doc->m_RawDataMarks.count((CIdPair{77, 88})), 1u);
    EXPECT_EQ(doc->m_RawDataMarks[(CIdPair{77, 88})], std::make_pair(CFeatureId(3), CPointId(10)));
    // Ids of every stored record stay taken, the orphan's feature id 99 included.
    EXPECT_EQ(doc->GetNextPointId().Value(), 501u);
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 100u);
}

TEST_F(ProjectDocTest, CancelledNewProjectKeepsTheOpenOne)
{
    app.NewProject(*doc, L"keep");
    LogSample(*doc);
    app.chosenName.clear();
    EXPECT_FALSE(doc->OnNewDocument());
    EXPECT_TRUE(doc->m_UdfFile.IsOpen());
    EXPECT_EQ(doc->m_Features.size(), 3u);
    EXPECT_EQ(doc->GetTitle(), CString(L"keep.UDF"));
}

TEST_F(ProjectDocTest, NewProjectOutsideTheDataFolderMovesInAndTakesTheUdfExtension)
{
    std::filesystem::create_directories(projtest::HostPath("elsewhere"));
    app.chosenName = L"\\elsewhere\\plot.txt";
    app.answers = {IDYES};
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_TRUE(app.Shown(L"is not in the proper directory"));
    EXPECT_EQ(GetProjectApp().m_strProjectPath, CString(L"\\data\\plot.UDF"));
    EXPECT_TRUE(std::filesystem::exists(projtest::HostPath("data/plot.UDF")));
}

TEST(ProjectDocNames, DefaultProjectName)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 31;
    t.wHour = 23;
    t.wMinute = 59;
    EXPECT_EQ(COrvaFieldDoc::DefaultProjectName(t), CString(L"261231_2359"));
    t.wMonth = 3;
    t.wDay = 14;
    t.wHour = 9;
    t.wMinute = 5;
    EXPECT_EQ(COrvaFieldDoc::DefaultProjectName(t), CString(L"260314_0905"));
}

TEST_F(ProjectDocTest, IdsAreTakenNotReservedAndEndingTwiceWritesNothing)
{
    app.NewProject(*doc, L"ids");
    EXPECT_EQ(doc->GetPointCount(), 0u);
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 1u);
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 1u);
    CLogFeature line = MakeFeature(L"Road", UDF_KIND_LINE);
    EXPECT_TRUE(doc->LogPosition(line, MakePoint(L"a", kLat, kLon, 1), true));
    EXPECT_EQ(doc->GetPointCount(), 1u);
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 2u);
    CString text;
    EXPECT_TRUE(doc->GetLogAnotherText(L"> ", text));
    EXPECT_EQ(text, CString(L"Add to > Road"));
    ASSERT_TRUE(doc->EndFeature(line.Get()));
    const auto size = std::filesystem::file_size(projtest::HostPath("data/ids.UDF"));
    EXPECT_FALSE(doc->EndFeature(line.Get()));
    EXPECT_FALSE(doc->EndFeature(nullptr));
    EXPECT_EQ(std::filesystem::file_size(projtest::HostPath("data/ids.UDF")), size);
    EXPECT_TRUE(doc->GetLogAnotherText(L"", text));
    EXPECT_EQ(text, CString(L"Log Another Road"));
    GetProjectApp().m_bAskForAttributes = false;
    EXPECT_FALSE(doc->GetLogAnotherText(L"", text));
    EXPECT_EQ(text, CString(L"Log Another "));
    // The only feature (id 1) deleted: its id stays taken after a reopen.
    EXPECT_TRUE(doc->DeleteFeature(line.Get()));
    Reopen(doc);
    EXPECT_TRUE(doc->m_Features.empty());
    EXPECT_EQ(doc->GetNextFeatureId().Value(), 2u);
    EXPECT_EQ(doc->GetNextPointId().Value(), 2u);
}
