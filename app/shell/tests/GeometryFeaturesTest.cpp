// Features made from existing geometry: copies of elements with their attribute values, the
// parts of a split feature, merged outlines and buffer rings, each checked in the project file
// after it was read back (Merge Features through its dialog: MapEditRoadTest.cpp).
#include "ShellTestUtil.h"

#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include "core/Collections.h"
#include "geometry/CPoint3D.h"
#include "geometry/CPolyline.h"
#include "ui/Dialog.h"

#include <functional>
#include <memory>

namespace
{
// The record types of the project file after the records that were there before.
std::vector<std::uint32_t> TypesAfter(COrvaFieldDoc& doc, size_t skip)
{
    std::vector<std::uint32_t> types;
    CUdfFile& f = doc.m_UdfFile;
    EXPECT_TRUE(f.Flush());
    if (!f.SeekFirstRecord())
        return types;
    for (size_t i = 0;; ++i)
    {
        LONGLONG pos = 0;
        const CUdfOwner<CUdfRecord> rOwned = f.ReadRecord(pos, false);
        CUdfRecord* r = rOwned.get();
        if (!r)
            break;
        if (i >= skip)
            types.push_back(r->m_nType);
    }
    return types;
}

size_t RecordCount(COrvaFieldDoc& doc)
{
    return TypesAfter(doc, 0).size();
}

// Closes the project file (it is opened exclusively) and reads it back into a document of its own.
std::unique_ptr<COrvaFieldDoc> ReadGeometryProjectBack(COrvaFieldDoc& open)
{
    const CString path = open.m_UdfFile.m_strPath;
    EXPECT_TRUE(open.m_UdfFile.Close());
    auto doc = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = path;
    EXPECT_TRUE(doc->ReadProject());
    return doc;
}

CUdfFeatureRecord* LastFeature(COrvaFieldDoc& doc)
{
    CUdfFeatureRecord* last = nullptr;
    for (auto& entry : doc.m_Features)
        if (!last || entry.first > last->GetId())
            last = entry.second;
    return last;
}

std::vector<CString> PointNames(const CUdfFeatureRecord& f)
{
    std::vector<CString> names;
    for (POSITION p = f.m_Points.GetHeadPosition(); p;)
        names.push_back(f.m_Points.GetNext(p)->m_strName);
    return names;
}

// The id of the entry form's first row control.
constexpr int kFirstFormControl = 20000;

class GeometryFeatures : public ShellFixture
{
protected:
    void SetUp() override
    {
        // Each test process works in a device root of its own: the cases run side by side.
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"geometry.udf"));
        doc = app->GetActiveDoc();
        ASSERT_NE(doc, nullptr);
    }
    // The feature type of the new project's library.
    static CFeatureType* Type(const wchar_t* name)
    {
        CString key = name;
        key.MakeUpper();
        CFeatureType* type = nullptr;
        GetProjectApp().m_Features.Lookup(key, type);
        return type;
    }
    COrvaFieldDoc* doc = nullptr;
};

// Chooses the feature type in Select Feature To Log.
void ChooseType(const wchar_t* name)
{
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [name](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(name));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
}

// The Attributes dialog: the point name typed into its Point Name row (the form's first input,
// when the point name is asked for), then OK.
void AnswerAttributes(const wchar_t* pointName = nullptr)
{
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [pointName](CWnd* w)
                          {
                              auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                              if (pointName)
                              {
                                  EXPECT_TRUE(
                                      CTestDriver::SetText(&dlg->m_Form, kFirstFormControl, pointName));
                              }
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
}
} // namespace

TEST_F(GeometryFeatures, CopiedElementsKeepKindPointsAndValuesAndEndOnce)
{
    // With no prompts switched on, attributes are copied without a question.
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    CStringArray names, values;
    names.Add(L"Owner");
    values.Add(L"Hill, \"North\"");

    struct Case
    {
        std::vector<CPoint2D> points;
        int kind;
    } cases[] = {
        {{{-2.0, 0.8}}, UDF_KIND_POINT},
        {{{-2.0, 0.8}, {-2.001, 0.801}, {-2.002, 0.8}}, UDF_KIND_LINE},
        {{{-2.0, 0.8}, {-2.001, 0.8}, {-2.001, 0.801}, {-2.0, 0.8}}, UDF_KIND_AREA},
    };
    for (const Case& c : cases)
    {
        const size_t before = RecordCount(*doc);
        CPolyline line;
        for (const CPoint2D& p : c.points)
            line.AddPoint(p);
        ASSERT_TRUE(app->CopyToUdfFeature(L"FromBasemap", line, 7.5, names, values));
        const auto types = TypesAfter(*doc, before);
        // feature, its value, the points, one end record (a single vertex too)
        std::vector<std::uint32_t> expected = {UDF_RECORD_FEATURE, UDF_RECORD_ATTRIBUTE};
        for (size_t i = 0; i < c.points.size(); ++i)
            expected.push_back(UDF_RECORD_POINT);
        expected.push_back(UDF_RECORD_FEATURE_END);
        EXPECT_EQ(types, expected) << c.points.size() << " point(s)";
    }

    auto back = ReadGeometryProjectBack(*doc);
    ASSERT_EQ(back->m_Features.size(), 3u);
    int i = 0;
    for (auto& entry : back->m_Features)
    {
        const CUdfFeatureRecord& f = *entry.second;
        const Case& c = cases[i++];
        EXPECT_EQ(f.m_strName, CString(L"FromBasemap"));
        EXPECT_EQ(f.m_nKind, c.kind);
        ASSERT_NE(f.m_pEndRecord, nullptr);
        ASSERT_EQ(f.m_Points.GetCount(), static_cast<INT_PTR>(c.points.size()));
        const CUdfAttributeRecord* v = f.FindAttribute(L"Owner");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->m_strValue, CString(L"Hill, \"North\""));
        const CUdfPointRecord* first = f.m_Points.GetHead();
        EXPECT_DOUBLE_EQ(first->m_dLatitude, 0.8);
        EXPECT_DOUBLE_EQ(first->m_dLongitude, -2.0);
        EXPECT_DOUBLE_EQ(first->m_dHeight, 7.5);
        EXPECT_EQ(first->m_nQuality, 4);
        EXPECT_EQ(PointNames(f).back(), [&] {
            CString n;
            n.Format(L"P%d", static_cast<int>(c.points.size()));
            return n;
        }());
    }
}

TEST_F(GeometryFeatures, TheFeatureTypeQuestionIsAskedOncePerSeries)
{
    app->m_AskForAttributes = true;
    CStringArray names, values;
    names.Add(L"Use");
    values.Add(L"Pasture");
    CPolyline part;
    part.AddPoint(-2.0, 0.8);
    part.AddPoint(-2.001, 0.801);
    int asked = 0;
    // "No": copy the attributes; Cancel of a second single copy copies nothing.
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [&](CWnd* w) { ++asked, EndModal(w, IDNO); }, 1);
    bool first = true;
    ASSERT_TRUE(app->CopyToUdfFeatureInSeries(L"Parts", part, 0, names, values, first));
    EXPECT_FALSE(first);
    ASSERT_TRUE(app->CopyToUdfFeatureInSeries(L"Parts", part, 0, names, values, first));
    EXPECT_EQ(asked, 1);
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [&](CWnd* w) { ++asked, EndModal(w, IDCANCEL); }, 1);
    const size_t before = RecordCount(*doc);
    EXPECT_FALSE(app->CopyToUdfFeature(L"Parts", part, 0, names, values));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(RecordCount(*doc), before);
    // Names and values that do not pair fail before anything is asked.
    names.Add(L"Extra");
    EXPECT_FALSE(app->CopyToUdfFeature(L"Parts", part, 0, names, values));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadGeometryProjectBack(*doc)->m_Features.size(), 2u);
}

TEST_F(GeometryFeatures, SplitPartsTakeTheTemplatesHeaderAndValues)
{
    auto templ = MakeUdfRecord<CUdfFeatureRecord>();
    templ->m_strName = L"Field";
    templ->m_nKind = UDF_KIND_AREA;
    templ->m_crColor = 0x00FF00;
    auto* v = new CUdfAttributeRecord;
    v->m_strName = L"Crop";
    v->m_strValue = L"Wheat";
    templ->m_Attributes.AddTail(v);
    const CPoint3D points[] = {{-2.0, 0.8, 1}, {-2.001, 0.8, 2}, {-2.001, 0.801, 3}, {-2.0, 0.8, 1}};
    EXPECT_FALSE(app->CreateFeatureFromPoints(L"Field", points, 4, nullptr));
    ASSERT_TRUE(app->CreateFeatureFromPoints(L"Field A", points, 4, templ.get()));
    auto back = ReadGeometryProjectBack(*doc);
    CUdfFeatureRecord* f = LastFeature(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_strName, CString(L"Field A"));
    EXPECT_EQ(f->m_nKind, UDF_KIND_AREA);
    EXPECT_EQ(f->m_crColor, 0x00FF00u);
    ASSERT_NE(f->FindAttribute(L"Crop"), nullptr);
    EXPECT_EQ(f->FindAttribute(L"Crop")->m_strValue, CString(L"Wheat"));
    EXPECT_EQ(PointNames(*f), (std::vector<CString>{L"P1", L"P2", L"P3", L"P4"}));
    EXPECT_DOUBLE_EQ(f->m_Points.GetTail()->m_dHeight, 1.0);
    EXPECT_NE(f->m_pEndRecord, nullptr);
}

TEST_F(GeometryFeatures, MergedOutlineNamesPointsFromTheEnteredBase)
{
    app->m_AskForPointName = true;
    const CPoint3D points[] = {{-2.0, 0.8, 0}, {-2.001, 0.8, 0}, {-2.001, 0.801, 0}};
    // The user cancels the attributes: nothing is written.
    ChooseType(L"Sale");
    CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
    const size_t before = RecordCount(*doc);
    EXPECT_FALSE(app->CreateFeatureFromMergedPoints(points, 3));
    EXPECT_EQ(RecordCount(*doc), before);

    ChooseType(L"Sale");
    AnswerAttributes(L"Lot#7");
    ASSERT_TRUE(app->CreateFeatureFromMergedPoints(points, 3));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    auto back = ReadGeometryProjectBack(*doc);
    CUdfFeatureRecord* f = LastFeature(*back);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_strName, CString(L"Sale"));
    EXPECT_EQ(f->m_nKind, UDF_KIND_AREA);
    EXPECT_EQ(PointNames(*f), (std::vector<CString>{L"Lot#1", L"Lot#2", L"Lot#3"}));
}

// Buffer rings of a feature named "Zone": the Attributes dialog opens with the name as its point
// name, so the rings' points are Zone#1, Zone#2 and so on; the rings keep the description the
// buffer gave them, also when the feature type's own Description row is on the form.
TEST_F(GeometryFeatures, BufferRingsAreNamedAfterTheFeatureAndKeepTheirDescriptions)
{
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    CFeatureType* buffer = Type(L"Buffer");
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(buffer->FindAttribute(L"Description"), nullptr);
    int asked = 0;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              ++asked;
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CPolyline outer, inner;
    for (const CPoint2D& p : {CPoint2D(-2.0, 0.8), CPoint2D(-2.01, 0.8), CPoint2D(-2.01, 0.81), CPoint2D(-2.0, 0.8)})
        outer.AddPoint(p);
    for (const CPoint2D& p : {CPoint2D(-2.004, 0.804), CPoint2D(-2.005, 0.804), CPoint2D(-2.005, 0.805),
                              CPoint2D(-2.004, 0.804)})
        inner.AddPoint(p);
    CUdfFeatureRecord* first = app->CreateBufferFeature(L"Zone", outer, buffer, L"Buffer 10 m", nullptr);
    ASSERT_NE(first, nullptr);
    CUdfFeatureRecord* second = app->CreateBufferFeature(L"Zone", inner, buffer, L"Buffer 10 m hole", first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());

    auto back = ReadGeometryProjectBack(*doc);
    CUdfFeatureRecord* a = back->FindFeature(first->GetId());
    CUdfFeatureRecord* b = back->FindFeature(second->GetId());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->m_strName, CString(L"Zone"));
    EXPECT_EQ(b->m_strName, CString(L"Zone"));
    EXPECT_EQ(a->m_nKind, UDF_KIND_AREA);
    ASSERT_NE(a->FindAttribute(L"Description"), nullptr);
    ASSERT_NE(b->FindAttribute(L"Description"), nullptr);
    EXPECT_EQ(a->FindAttribute(L"Description")->m_strValue, CString(L"Buffer 10 m"));
    EXPECT_EQ(b->FindAttribute(L"Description")->m_strValue, CString(L"Buffer 10 m hole"));
    EXPECT_EQ(PointNames(*a), (std::vector<CString>{L"Zone#1", L"Zone#2", L"Zone#3", L"Zone#4"}));
    EXPECT_EQ(PointNames(*b), (std::vector<CString>{L"Zone#1", L"Zone#2", L"Zone#3", L"Zone#4"}));
}

// After a copy (with the element's values or with a feature type), a split part, a merged outline
// and a buffer ring the new feature is ended, and the
// next point logged with no question asked (as Log Laser Offset does with "Ask for Feature
// Information" off) starts a feature of its own instead of going into the ended one.
TEST_F(GeometryFeatures, TheNextPointDoesNotGoIntoAFeatureMadeFromGeometry)
{
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    CPolyline outline;
    for (const CPoint2D& p :
         {CPoint2D(-2.0, 0.8), CPoint2D(-2.001, 0.8), CPoint2D(-2.001, 0.801), CPoint2D(-2.0, 0.8)})
        outline.AddPoint(p);
    const CPoint3D points[] = {{-2.0, 0.8, 0}, {-2.001, 0.8, 0}, {-2.001, 0.801, 0}};
    CUdfFeatureRecord templ;
    templ.m_strName = L"Field";
    templ.m_nKind = UDF_KIND_AREA;
    CStringArray names, values;
    names.Add(L"Use");
    values.Add(L"Pasture");
    struct Made
    {
        const char* name;
        std::function<bool()> make;
    };
    const Made made[] = {
        {"copy", [&] { return app->CopyToUdfFeature(L"Copied", outline, 0, names, values); }},
        {"copy with a feature type",
         [&]
         {
             // An element without values is copied as a feature of the type the user chooses.
             ChooseType(L"Sale");
             AnswerAttributes();
             const CStringArray none;
             return app->CopyToUdfFeature(L"Copied", outline, 0, none, none);
         }},
        {"split part", [&] { return app->CreateFeatureFromPoints(L"Field A", points, 3, &templ); }},
        {"merged outline",
         [&]
         {
             ChooseType(L"Sale");
             AnswerAttributes();
             return app->CreateFeatureFromMergedPoints(points, 3);
         }},
        {"buffer ring",
         [&]
         {
             AnswerAttributes();
             return app->CreateBufferFeature(L"Zone", outline, Type(L"Buffer"), L"Buffer 5 m", nullptr) !=
                    nullptr;
         }},
    };
    for (const Made& m : made)
    {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(m.make());
        CUdfFeatureRecord* ended = LastFeature(*doc);
        ASSERT_NE(ended, nullptr);
        ASSERT_NE(ended->m_pEndRecord, nullptr);
        EXPECT_NE(doc->m_LogTarget.m_pFeature, ended);
        const INT_PTR points = ended->m_Points.GetCount();
        CLogFeature next = app->CreateLogFeature();
        ASSERT_TRUE(next);
        EXPECT_TRUE(next.IsNew()) << "a new feature, not the one just ended";
        EXPECT_NE(next.Get(), ended);
        EXPECT_EQ(ended->m_Points.GetCount(), points);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A buffer ring whose first point cannot be written (the project file is gone from under the
// program) is dropped, and the log target lets go of it with it.
TEST_F(GeometryFeatures, ABufferRingThatCannotBeWrittenLeavesNoLogTarget)
{
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);
    AnswerAttributes();
    CPolyline outline;
    for (const CPoint2D& p :
         {CPoint2D(-2.0, 0.8), CPoint2D(-2.001, 0.8), CPoint2D(-2.001, 0.801), CPoint2D(-2.0, 0.8)})
        outline.AddPoint(p);
    EXPECT_TRUE(doc->m_UdfFile.Close());
    EXPECT_EQ(app->CreateBufferFeature(L"Zone", outline, Type(L"Buffer"), L"Buffer 5 m", nullptr), nullptr);
    EXPECT_EQ(doc->m_LogTarget.m_pFeature, nullptr);
    EXPECT_TRUE(doc->m_Features.empty());
}

// Cancel on the question of a multi-part element's first part cancels the whole element: no part
// is copied and nothing more is asked; the next element asks again.
TEST_F(GeometryFeatures, CancelOnTheFirstPartCancelsTheWholeElement)
{
    app->m_AskForAttributes = true;
    CStringArray names, values;
    names.Add(L"Use");
    values.Add(L"Pasture");
    CPolyline part;
    part.AddPoint(-2.0, 0.8);
    part.AddPoint(-2.001, 0.801);
    int asked = 0;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [&](CWnd* w) { ++asked, EndModal(w, IDCANCEL); }, 1);
    const size_t before = RecordCount(*doc);
    bool first = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(app->CopyToUdfFeatureInSeries(L"Parts", part, 0, names, values, first)) << "part " << i;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(RecordCount(*doc), before);

    // The next element is asked about again; "No" copies both of its parts with their values.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [&](CWnd* w) { ++asked, EndModal(w, IDNO); }, 1);
    first = true;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(app->CopyToUdfFeatureInSeries(L"Parts", part, 0, names, values, first)) << "part " << i;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadGeometryProjectBack(*doc)->m_Features.size(), 2u);
}
