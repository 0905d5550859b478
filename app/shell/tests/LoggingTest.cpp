// Logging points into features, the write failure while logging, and point relocation across a
// reopen of the project.
#include "ShellTestUtil.h"
#include "devices/tests/PtyPeer.h"
#include "gps/CGPSEngine.h"

#include "project/COrvaFieldDoc.h"

#include "foundation/CBroadcastListener.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"
#include "mapcontrol/MapApp.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"
#include "mapcontrol/CMapControl.h"
#include "res/LoggingRes.h"
#include "logging/LoggingApp.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"

#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace
{
class LoggingHintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override { hints.emplace_back(hint, data); }
    std::vector<std::pair<UINT, LPARAM>> hints;
};

std::vector<std::uint32_t> StoredTypes(COrvaFieldDoc& doc)
{
    std::vector<std::uint32_t> types;
    CUdfFile& f = doc.m_UdfFile;
    if (!f.SeekFirstRecord())
        return types;
    for (;;)
    {
        LONGLONG pos = 0;
        const CUdfOwner<CUdfRecord> rOwned = f.ReadRecord(pos, false);
        CUdfRecord* r = rOwned.get();
        if (!r)
            break;
        types.push_back(r->m_nType);
    }
    return types;
}

// Reads a project file back with the project reader into a document of its own.
std::unique_ptr<COrvaFieldDoc> ReadBack(const CString& path)
{
    auto doc = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = path;
    EXPECT_TRUE(doc->ReadProject());
    return doc;
}
} // namespace

TEST_F(ShellFixture, LoggedPointWritesFeatureValuesPointAndEndInOrder)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"order.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const auto before = StoredTypes(*doc).size();
    LoggingHintRecorder recorder;
    doc->m_LogTarget.Reset();
    CLogFeature feature = app->CreateLogFeature();
    ASSERT_TRUE(feature);
    EXPECT_EQ(feature->m_strName, CString(L"PT"));
    CUdfPointRecord* point = app->LogPointToFeature(feature, 0.8, -2.1, 12.0, 0, L"P1", 0, 1, 1, true, true, 0, 0);
    ASSERT_NE(point, nullptr);
    const auto types = StoredTypes(*doc);
    ASSERT_EQ(types.size(), before + 4);
    EXPECT_EQ(types[before], static_cast<std::uint32_t>(UDF_RECORD_FEATURE));
    EXPECT_EQ(types[before + 1], static_cast<std::uint32_t>(UDF_RECORD_ATTRIBUTE));
    EXPECT_EQ(types[before + 2], static_cast<std::uint32_t>(UDF_RECORD_POINT));
    EXPECT_EQ(types[before + 3], static_cast<std::uint32_t>(UDF_RECORD_FEATURE_END));
    ASSERT_FALSE(recorder.hints.empty());
    EXPECT_EQ(recorder.hints.back().first, static_cast<UINT>(HINT_FEATURE_CHANGED));
    EXPECT_EQ(recorder.hints.back().second, reinterpret_cast<LPARAM>(feature.Get()));

    // A second point of an open line: only the point record, and hint 17 with it.
    doc->m_LogTarget.Reset();
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Path";
    line->m_nKind = UDF_KIND_LINE;
    doc->m_LogTarget.m_nMode = 1;
    ASSERT_NE(app->LogPointToFeature(line, 0.8, -2.1, 0, 0, L"L1", 0, 1, 1, true, true, 0, 0), nullptr);
    EXPECT_EQ(doc->m_LogTarget.m_nMode, 2);
    const auto n = StoredTypes(*doc).size();
    recorder.hints.clear();
    CUdfPointRecord* second = app->LogPointToFeature(line, 0.80001, -2.1, 0, 0, L"L2", 0, 1, 1, true, true, 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(StoredTypes(*doc).size(), n + 1);
    ASSERT_FALSE(recorder.hints.empty());
    EXPECT_EQ(recorder.hints.back().first, static_cast<UINT>(HINT_POINT_ADDED));
    EXPECT_EQ(recorder.hints.back().second, reinterpret_cast<LPARAM>(second));
}

// The file keeps a point's averaged epochs in 16 bits: an averaging of 70,000 epochs (nearly two
// hours at 10 Hz) reads back after a reopen as the largest count the field holds, never wrapped
// to the 4,464 that 70,000 leaves in 16 bits; the count in memory is the one the file keeps.
TEST_F(ShellFixture, AveragedEpochsPastTheStoredFieldReadBackUnwrapped)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"epochs.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    const struct
    {
        int averaged;
        int stored;
    } cases[] = {{12, 12}, {65535, 65535}, {65536, 65535}, {70000, 65535}};
    std::vector<std::uint32_t> ids;
    for (const auto& c : cases)
    {
        doc->m_LogTarget.Reset();
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = L"Control";
        feature->m_nKind = UDF_KIND_POINT;
        doc->m_LogTarget.m_nMode = 1;
        CUdfPointRecord* point =
            app->LogPointToFeature(feature, 0.8, -2.1, 12.0, 0, L"C", 0.01, c.averaged, 1, true, true, 0, 0);
        ASSERT_NE(point, nullptr) << c.averaged;
        EXPECT_EQ(point->m_nEpochs, c.stored) << c.averaged;
        ids.push_back(point->m_nPointId.Value());
    }
    const CString path = doc->m_UdfFile.m_strPath;
    EXPECT_TRUE(doc->m_UdfFile.Close());
    const auto back = ReadBack(path);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const CUdfPointRecord* read = nullptr;
        for (const auto& [id, feature] : back->m_Features)
            for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
                if (const CUdfPointRecord* q = feature->m_Points.GetNext(p); q->m_nPointId.Value() == ids[i])
                    read = q;
        ASSERT_NE(read, nullptr) << cases[i].averaged;
        EXPECT_EQ(read->m_nEpochs, cases[i].stored) << cases[i].averaged << " epochs averaged";
    }
}

TEST_F(ShellFixture, WriteFailureWhileLoggingLeavesMemoryAndFileAsTheyWere)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"full.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    ASSERT_NE(LogIntoNewFeature(*app, 0.8, -2.1, 0, 0, L"kept", 0, 1, 1, true, true, 0, 0), nullptr);
    const size_t features = doc->m_Features.size();
    const std::uint32_t points = doc->GetPointCount();
    const CString path = app->GetActiveDoc()->m_UdfFile.m_strPath;

    // The project file's "Write Error" box, answered as the user would.
    int writeErrors = 0;
    CTestDriver::OnText(L"Write Error",
                        [&](CWnd* w)
                        {
                            ++writeErrors;
                            CTestDriver::PressButton(w, IDOK);
                        });
    LoggingHintRecorder recorder;
    // The file may not grow: the next record cannot be written (a full card).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const rlim_t size = static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength());
    rlimit limit = old;
    limit.rlim_cur = size;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    doc->m_LogTarget.Reset();
    CLogFeature feature = app->CreateLogFeature();
    CUdfPointRecord* point =
        app->LogPointToFeature(feature, 0.81, -2.1, 0, 0, L"lost", 0, 1, 1, true, true, 0, 0);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(point, nullptr);
    EXPECT_TRUE(app->LastLogWriteFailed());
    EXPECT_EQ(writeErrors, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    EXPECT_EQ(doc->m_Features.size(), features);
    EXPECT_EQ(doc->GetPointCount(), points);
    // No listener heard of a feature or point that the file does not hold.
    for (const auto& [hint, data] : recorder.hints)
        EXPECT_TRUE(hint != HINT_FEATURE_CHANGING && hint != HINT_FEATURE_CHANGED && hint != HINT_POINT_ADDED)
            << "hint " << hint;
    EXPECT_EQ(static_cast<rlim_t>(doc->m_UdfFile.m_File.GetLength()), size);

    // The file still opens with every earlier record.
    EXPECT_TRUE(doc->m_UdfFile.Close());
    const auto back = ReadBack(path);
    EXPECT_EQ(back->m_Features.size(), features);
    EXPECT_EQ(back->GetPointCount(), points);
}

TEST_F(ShellFixture, RelocatedPointShowsAtItsNewPlaceAfterReopenAndKeepsTheObservation)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"move.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Path";
    line->m_nKind = UDF_KIND_LINE;
    doc->m_LogTarget.m_nMode = 1;
    CUdfPointRecord* a = app->LogPointToFeature(line, 0.80, -2.10, 0, 0, L"A", 0, 1, 1, true, true, 0, 0);
    CUdfPointRecord* b = app->LogPointToFeature(line, 0.81, -2.11, 0, 0, L"B", 0, 1, 1, true, true, 0, 0);
    CUdfPointRecord* c = app->LogPointToFeature(line, 0.82, -2.12, 0, 0, L"C", 0, 1, 1, true, true, 0, 0);
    ASSERT_TRUE(a && b && c);
    LoggingHintRecorder recorder;
    EXPECT_TRUE(app->RelocatePoint(b, 0.815, -2.115, 3.0, 0, 0.1, 4));
    ASSERT_GE(recorder.hints.size(), 2u);
    EXPECT_EQ(recorder.hints[0].first, static_cast<UINT>(HINT_FEATURE_CHANGING));
    EXPECT_EQ(recorder.hints[1].first, static_cast<UINT>(HINT_FEATURE_CHANGED));
    const CString path = doc->m_UdfFile.m_strPath;
    EXPECT_TRUE(doc->m_UdfFile.Close());

    const auto back = ReadBack(path);
    CUdfFeatureRecord* read = back->FindFeature(line->GetId());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Points.GetCount(), 3);
    POSITION p = read->m_Points.GetHeadPosition();
    read->m_Points.GetNext(p);
    const CUdfPointRecord* moved = read->m_Points.GetNext(p);
    EXPECT_EQ(moved->m_strName, CString(L"B")); // still second in the line
    EXPECT_DOUBLE_EQ(moved->m_dLatitude, 0.815);
    EXPECT_DOUBLE_EQ(moved->m_dLongitude, -2.115);
    EXPECT_EQ(moved->m_nQuality, 4);

    // The original observation is still in the file.
    bool found = false;
    CUdfFile& f = back->m_UdfFile;
    ASSERT_TRUE(f.SeekFirstRecord());
    for (;;)
    {
        LONGLONG pos = 0;
        const CUdfOwner<CUdfRecord> rOwned = f.ReadRecord(pos, false);
        CUdfRecord* r = rOwned.get();
        if (!r)
            break;
        if (r->m_nType == UDF_RECORD_BLOB && static_cast<CUdfBlobRecord*>(r)->GetKind() == 14)
        {
            CString name;
            std::vector<unsigned char> data;
            ASSERT_TRUE(static_cast<CUdfBlobRecord*>(r)->GetData(name, data));
            ASSERT_GE(data.size(), 20u);
            double lat = 0;
            std::memcpy(&lat, data.data() + 12, 8);
            EXPECT_DOUBLE_EQ(lat, 0.81);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ShellFixture, RelocatingAPointThatIsNotStoredRestoresItWithTheMessage)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"nomove.udf"));
    int shown = 0;
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [&](CWnd* box) {
        ++shown;
        if (auto* dialog = dynamic_cast<CDialog*>(box))
            dialog->EndDialog(IDOK);
    }, 0);
    CUdfPointRecord stray;
    stray.SetFeatureId(CFeatureId(777));
    stray.m_nPointId = CPointId(999);
    stray.m_dLatitude = 0.5;
    CTestDriver::DispatchPending();
    ASSERT_NE(app->GetActiveDoc(), nullptr);
    EXPECT_FALSE(app->RelocatePoint(&stray, 0.6, 0.1, 0, 0, 0, 4));
    for (const auto& u : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << std::string(u.begin(), u.end());
    EXPECT_EQ(shown, 1);
    EXPECT_DOUBLE_EQ(stray.m_dLatitude, 0.5);
}

// Sticky Log Mode: a place picked on the map is logged as a manual point; the first starts a new
// feature, the next continue with the name of the last point moved on; outside the mode nothing.
TEST_F(ShellFixture, StickyPointsPickedOnTheMapAreLogged)
{
    UsePrivateRoot();
    StartFrame();
    ASSERT_TRUE(NewProject(L"sticky.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    const auto points = [&]
    {
        int n = 0;
        for (const auto& entry : doc->m_Features)
            n += entry.second->m_Points.GetCount();
        return n;
    };
    auto& hook = GetMapApp().logPointAtMapLocation;
    ASSERT_TRUE(hook);
    hook(0.8, -2.1, 5.0, false);
    EXPECT_EQ(points(), 0);

    app->m_StickyLogMode = true;
    app->m_StickyNewFeature = true;
    hook(0.8, -2.1, 5.0, false);
    ASSERT_EQ(points(), 1);
    EXPECT_FALSE(app->m_StickyNewFeature);
    const CUdfFeatureRecord* first = doc->m_Features.rbegin()->second;
    const CUdfPointRecord* p = first->m_Points.GetHead();
    EXPECT_DOUBLE_EQ(p->m_dLatitude, 0.8);
    EXPECT_DOUBLE_EQ(p->m_dLongitude, -2.1);
    EXPECT_DOUBLE_EQ(p->m_dHeight, 5.0);
    EXPECT_EQ(p->m_nQuality, 4);
    // The next pick makes a feature of its own whose point takes the last name moved on.
    const_cast<CUdfPointRecord*>(p)->m_strName = L"Post#7";
    hook(0.8001, -2.1001, 0.0, false);
    ASSERT_EQ(points(), 2);
    EXPECT_STREQ(doc->m_Features.rbegin()->second->m_Points.GetHead()->m_strName.GetString(), L"Post#8");
    app->m_StickyLogMode = false;
}

// Offset points: stored as measured with their offset, shown at their offset place. Moved later
// (relocated, their location edited, re-ordered) they reopen where the user put them; one never
// moved reopens where it was shown. The offset is applied once.
TEST_F(ShellFixture, OffsetPointsReopenWhereTheUserLastSawThem)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"offset.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 1;
    CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    // Each point measured 10 m west of the fence post it stands for.
    std::vector<CUdfPointRecord*> posts;
    for (int i = 0; i < 5; ++i)
    {
        const double lat = 0.8308 + i * 2e-6, lon = -2.1351;
        CString name;
        name.Format(L"F%d", i + 1);
        CUdfPointRecord* p =
            app->LogPointToFeature(line, lat, lon, 40, 0, name, 0, 1, 1, true, true, M_PI / 2, 10.0);
        ASSERT_NE(p, nullptr);
        EXPECT_GT(p->m_dLongitude, lon); // shown at the post, east of where it was measured
        posts.push_back(p);
    }
    EXPECT_TRUE(app->RelocatePoint(posts[1], 0.8310, -2.1340, 41, 0, 0, 4));
    {
        const CUdfPointRecord before(*posts[2]);
        posts[2]->m_dLatitude = 0.8311;
        posts[2]->m_dLongitude = -2.1342;
        ASSERT_TRUE(RewriteMovedPoint(posts[2], before));
    }
    ASSERT_TRUE(doc->SwapPointRecords(line.Get(), posts[0], posts[3]));

    // What the user sees before closing, in the line's order.
    std::vector<std::pair<double, double>> shown;
    for (POSITION p = line->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* q = line->m_Points.GetNext(p);
        shown.emplace_back(q->m_dLatitude, q->m_dLongitude);
    }
    const CString path = doc->m_UdfFile.m_strPath;
    EXPECT_TRUE(doc->m_UdfFile.Close());

    const auto back = ReadBack(path);
    CUdfFeatureRecord* read = back->FindFeature(line->GetId());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Points.GetCount(), 5);
    size_t i = 0;
    for (POSITION p = read->m_Points.GetHeadPosition(); p; ++i)
    {
        const CUdfPointRecord* q = read->m_Points.GetNext(p);
        EXPECT_NEAR(q->m_dLatitude, shown[i].first, 1e-12) << "point " << i;
        EXPECT_NEAR(q->m_dLongitude, shown[i].second, 1e-12) << "point " << i;
    }
}

// Earlier versions kept the offset of a logged point in memory, so a relocation stored the point's
// new place together with the offset. Such a point reads at the place it was moved to.
TEST_F(ShellFixture, PointRelocatedWithItsOffsetStillSetReadsWhereItWasMoved)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"oldoffset.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    doc->m_LogTarget.Reset();
    CUdfPointRecord* p = LogIntoNewFeature(*app, 0.8308, -2.1351, 40, 0, L"P", 0, 1, 1, true, true, 0, 10.0);
    ASSERT_NE(p, nullptr);
    // The record as such a version rewrote it: the new place, the offset still set, marked moved.
    p->SetOffset(0, 10.0);
    p->m_dLatitude = 0.8320;
    p->m_dLongitude = -2.1330;
    ASSERT_TRUE(doc->m_UdfFile.UpdateRecordStatus(p, 0x440, false));
    const CString path = doc->m_UdfFile.m_strPath;
    EXPECT_TRUE(doc->m_UdfFile.Close());

    const auto back = ReadBack(path);
    ASSERT_EQ(back->m_Features.size(), 1u);
    const CUdfPointRecord* read = back->m_Features.begin()->second->m_Points.GetHead();
    EXPECT_DOUBLE_EQ(read->m_dLatitude, 0.8320);
    EXPECT_DOUBLE_EQ(read->m_dLongitude, -2.1330);
    EXPECT_EQ(read->m_nOffsetFlag, 0);
}

namespace
{
// The point feature type "Receiver" in the application's library while it lives, with attributes
// that take a field of the receiver's "ASH" sentences (comma-separated).
class NmeaReceiverType
{
public:
    NmeaReceiverType()
    {
        type->m_strName = L"Receiver";
        type->m_nKind = UDF_KIND_POINT;
        CFeatureTypeMap& library = GetProjectApp().m_Features;
        delete library[type->m_strName];
        library[type->m_strName] = type;
    }
    ~NmeaReceiverType()
    {
        GetProjectApp().m_Features.RemoveKey(type->m_strName);
        delete type;
    }
    NmeaReceiverType(const NmeaReceiverType&) = delete;
    NmeaReceiverType& operator=(const NmeaReceiverType&) = delete;
    CAttributeDef* Add(const wchar_t* name, unsigned kind, int field, int handling = 0)
    {
        auto* def = new CAttributeDef;
        def->m_strName = name;
        def->m_nKind = kind;
        def->m_bNmeaEnabled = 1;
        def->m_strNmeaMnemonic = L"GRM";
        def->m_strNmeaDelimiter = L",";
        def->m_nNmeaField = field;
        def->m_nNmeaHandling = handling;
        type->AddAttribute(def);
        return def;
    }
    CFeatureType* type = new CFeatureType;
};
} // namespace

namespace
{
// The program with a Garmin receiver on a pseudo-terminal's port and a project open.
class GarminOnAPort : public ShellFixture
{
protected:
    static constexpr int kPort = 61;
    void StartWithGarmin(const CString& project)
    {
        ASSERT_TRUE(gps.Ok());
        StartFrame();
        ASSERT_TRUE(NewProject(project));
        app->m_NoGps = false;
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Garmin 17-N";
        app->m_ReceiverPort = kPort;
        ASSERT_TRUE(app->ActivateGpsReceiver());
    }
    void TearDown() override
    {
        if (app)
            app->m_GpsEngine.Stop();
        ShellFixture::TearDown();
    }
    devtest::PtyPeer gps{kPort};
};
} // namespace

// A receiver's proprietary sentence reaches the program's embedded-NMEA store, from which the
// logging (Log by Interval) fills a feature's NMEA attributes: the velocity sentence of a Garmin
// 15x, "$PGRMV,-2.5,-1.1,0.3*58" (from its capture), sent on the receiver's port under the mnemonic
// "GRM" (the three characters after "$P"), gives field 3 of its comma-separated body as text and
// field 1 as a number.
TEST_F(GarminOnAPort, ProprietarySentenceFillsAFeaturesEmbeddedNmeaValues)
{
    ASSERT_NO_FATAL_FAILURE(StartWithGarmin(L"nmea.udf"));
    NmeaReceiverType receiver;
    CUdfFeatureRecord feature;
    feature.m_strName = receiver.type->m_strName;
    feature.m_nKind = UDF_KIND_POINT;
    const struct
    {
        const wchar_t* name;
        unsigned kind;
        int field;
    } nmea[] = {{L"Vertical", ATTR_KIND_TEXT, 3}, {L"East", ATTR_KIND_NUMBER, 1}};
    for (const auto& a : nmea)
    {
        receiver.Add(a.name, a.kind, a.field);
        auto* value = new CUdfAttributeRecord;
        value->m_strName = a.name;
        value->m_nValueKind = static_cast<int>(a.kind);
        feature.m_Attributes.AddTail(value);
    }

    CLoggingApp& logging = LoggingApp();
    EXPECT_FALSE(logging.FillFeatureNmeaValues(&feature)) << "nothing received yet";
    gps.Send("$PGRMV,-2.5,-1.1,0.3*58\r\n");
    ASSERT_TRUE(PumpUntil([&] { return logging.FillFeatureNmeaValues(&feature); }, std::chrono::seconds(30)));
    EXPECT_EQ(feature.FindAttribute(L"Vertical")->m_strValue, CString(L"0.3"));
    EXPECT_DOUBLE_EQ(feature.FindAttribute(L"East")->m_dValue, -2.5);

    // One value alone, as the interval logging fills a row.
    CUdfAttributeRecord vertical;
    vertical.m_strName = L"Vertical";
    vertical.m_nValueKind = ATTR_KIND_TEXT;
    logging.FillAttributeNmeaValue(&vertical, receiver.type->m_Attributes[0]);
    EXPECT_EQ(vertical.m_strValue, CString(L"0.3"));
}

// The entry form of a Log dialog takes the last GPS time when it opens: an attribute whose
// embedded-NMEA data must be newer than that ("Current point only") is not current with a
// sentence the receiver sent before its last fix, and is once a newer one came.
TEST_F(GarminOnAPort, EntryFormTakesEmbeddedNmeaDataNewerThanTheLastFixOnly)
{
    ASSERT_NO_FATAL_FAILURE(StartWithGarmin(L"nmeatime.udf"));
    NmeaReceiverType receiver;
    receiver.Add(L"Vertical", ATTR_KIND_TEXT, 3, 1);
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    doc->m_LogTarget.m_pFeatureType = receiver.type;
    COrvaFieldView* view = View();
    // Records are stamped in whole seconds: each send waits for the next second, so that the
    // order of the stamps is the order of the sends.
    const auto nextSecond = [&]
    {
        const std::uint32_t last = view->GetLastGpsTime();
        ASSERT_TRUE(PumpUntil([&] { return static_cast<std::uint32_t>(std::time(nullptr)) > last; },
                              std::chrono::seconds(10)));
    };
    const auto sendAndWait = [&](const std::string& sentence)
    {
        const std::uint32_t before = view->GetLastGpsTime();
        gps.Send(sentence);
        ASSERT_TRUE(PumpUntil([&] { return view->GetLastGpsTime() > before; }, std::chrono::seconds(30)));
    };
    ASSERT_NO_FATAL_FAILURE(nextSecond());
    ASSERT_NO_FATAL_FAILURE(sendAndWait("$PGRMV,-2.5,-1.1,0.3*58\r\n"));
    ASSERT_NO_FATAL_FAILURE(nextSecond());
    ASSERT_NO_FATAL_FAILURE(
        sendAndWait("$GPGGA,113258,3238.9148,N,10822.4466,W,2,08,1.1,1577.4,M,-24.6,M,,*4D\r\n"));
    {
        CWnd* frame = app->GetMainFrame();
        const RECT rect{0, 0, 200, 200};
        std::unique_ptr<IAttributeForm> form = LoggingApp().CreateAttributeForm(frame, rect);
        ASSERT_NE(form, nullptr);
        form->BuildControls();
        ASSERT_TRUE(form->UsesEmbeddedNmea());
        EXPECT_FALSE(form->IsEmbeddedNmeaDataCurrent()) << "the sentence came before the last fix";
        ASSERT_NO_FATAL_FAILURE(nextSecond());
        gps.Send("$PGRMV,-2.3,-1.0,0.3*5F\r\n");
        EXPECT_TRUE(PumpUntil([&] { return form->IsEmbeddedNmeaDataCurrent(); }, std::chrono::seconds(30)));
    }
    doc->m_LogTarget.m_pFeatureType = nullptr;
}

// The Log dialog lends its averaging to the automatic values while a point is logged. The logging
// operation gives it back also when it refuses the point (no feature, the project's file closed),
// so that nothing reads the averaging after its dialog has gone.
TEST_F(ShellFixture, AveragingLentForAPointIsGivenBackWhenNothingIsLogged)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"holder.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CGpsAveragingMapCtrl averaging;
    LoggingApp().SetGpsPositionHolder(&averaging);
    CLogFeature none;
    EXPECT_EQ(app->LogPointToFeature(none, 0.8, -2.1, 0, 0, L"P", 0, 1, 1, true, true, 0, 0), nullptr);
    EXPECT_EQ(app->m_pGpsPositionHolder, nullptr);

    doc->m_LogTarget.Reset();
    CLogFeature feature = app->CreateLogFeature();
    EXPECT_TRUE(doc->m_UdfFile.Close());
    LoggingApp().SetGpsPositionHolder(&averaging);
    EXPECT_EQ(app->LogPointToFeature(feature, 0.8, -2.1, 0, 0, L"P", 0, 1, 1, true, true, 0, 0), nullptr);
    EXPECT_EQ(app->m_pGpsPositionHolder, nullptr);
}

namespace
{
// A manual point of the feature type through Log a Point: Select Feature To Log, then the Manual
// Log dialog, whose "Prompt for offset" box is reported; checked when check is set, and then the
// point is logged 10 m north of the stylus position; otherwise the dialog is cancelled.
bool ManualLogAskedForOffset(COrvaFieldApp& app, const wchar_t* type, bool check)
{
    AnswerFeatureTypeToLog(type);
    bool checked = false;
    CTestDriver::OnDialog(IDD_MANUAL_LOG,
                          [&](CWnd* w)
                          {
                              checked = w->IsDlgButtonChecked(IDC_PROMPT_OFFSET) == BST_CHECKED;
                              if (!check)
                              {
                                  w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                  return;
                              }
                              w->CheckDlgButton(IDC_PROMPT_OFFSET, BST_CHECKED);
                              CTestDriver::PressButton(w, IDC_LOG_NOW);
                          });
    if (check)
        CTestDriver::OnDialog(IDD_POINT_OFFSET,
                              [](CWnd* w)
                              {
                                  CTestDriver::PressButton(w, IDC_OFFSET_NORTH_EAST_MODE);
                                  CTestDriver::SetText(w, IDC_OFFSET_NORTH, L"10");
                                  CTestDriver::SetText(w, IDC_OFFSET_EAST, L"0");
                                  CTestDriver::PressButton(w, IDC_OFFSET_OK);
                              });
    app.GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    return checked;
}
} // namespace

// "Prompt for offset" left on for a feature type is remembered while the project stays open; the
// next project starts without it.
TEST_F(ShellFixture, PromptForOffsetIsRememberedForTheOpenProjectOnly)
{
    StartFrame();
    const auto start = [&](const wchar_t* name)
    {
        ASSERT_TRUE(NewProject(name));
        // A point logged before, so that the map shows a place where a tap converts; then the
        // stylus position is tapped on the map.
        COrvaFieldDoc* doc = app->GetActiveDoc();
        doc->m_LogTarget.Reset();
        ASSERT_NE(LogIntoNewFeature(*app, 0.8, -2.1, 0, 0, L"REF", 0, 1, 4, true, true, 0, 0), nullptr);
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_ZOOM_LOGGED, 0);
        app->SetStylusMode(0);
        CMapControl* map = View()->GetMap();
        CRect client;
        map->GetClientRect(&client);
        CTestDriver::Tap(map, CPoint(client.Width() / 3, client.Height() / 3));
        CTestDriver::DispatchPending();
    };
    ASSERT_NO_FATAL_FAILURE(start(L"offsets1.udf"));
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->SetLogWith(0);
    const std::uint32_t points = app->GetActiveDoc()->GetPointCount();
    EXPECT_FALSE(ManualLogAskedForOffset(*app, L"Plot", true));
    EXPECT_EQ(app->GetActiveDoc()->GetPointCount(), points + 1);
    EXPECT_TRUE(ManualLogAskedForOffset(*app, L"Plot", false)) << "remembered for Plot";
    EXPECT_FALSE(ManualLogAskedForOffset(*app, L"Generic Point", false));

    ASSERT_NO_FATAL_FAILURE(start(L"offsets2.udf"));
    EXPECT_FALSE(ManualLogAskedForOffset(*app, L"Plot", false)) << "another project starts afresh";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
