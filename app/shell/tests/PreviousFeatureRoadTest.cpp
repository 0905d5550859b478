// The roads that begin a feature from the previous one take the feature logged last: sticky map
// logging and the laser's Log Another Same Reference give the new feature the values and the point
// name (its number moved on) of that feature, not of the feature whose id is below the new one's,
// which here is a copy of an older post that Duplicate Element made in between. What the new
// feature got is read back from the project file.
#include "ScriptRoad.h"
#include "VertexSelection.h"

#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/DevicesRes.h"
#include "res/LoggingRes.h"
#include "res/ShellRes.h"

using namespace scriptroad;

namespace
{
class PreviousFeatureRoad : public ScriptRoad
{
protected:
    void SetUp() override
    {
        ScriptRoad::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithProject(L"previous.udf"));
        doc = app->GetActiveDoc();
        map = static_cast<CMapControl*>(View()->GetMapControl());
        ASSERT_TRUE(doc && map);
        // Posts are asked their species, "elm" offered.
        species = AddText(library.Add(L"Post", UDF_KIND_POINT), L"Species", L"elm");
        app->m_AskForAttributes = true;
        app->m_AskForPointName = true;
        app->m_AskForLakeDepth = 0;
        app->m_FollowLocation = false;
    }
    static CAttributeDef* AddText(CFeatureType* type, const wchar_t* name, const wchar_t* offered)
    {
        auto* def = new CAttributeDef;
        def->m_strName = name;
        def->m_nKind = ATTR_KIND_TEXT;
        def->m_strDefault = offered;
        type->m_Attributes.push_back(def);
        return def;
    }
    // A post of species ash logged before the others, its point named as given, at a latitude
    // (degrees).
    CUdfFeatureRecord* LogAshPost(const wchar_t* pointName, double lat)
    {
        doc->m_LogTarget.Reset();
        CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
        post->m_strName = L"Post";
        post->m_nKind = UDF_KIND_POINT;
        auto* value = new CUdfAttributeRecord;
        value->m_strName = L"Species";
        value->m_nValueKind = UDF_VALUE_TEXT;
        value->m_strValue = L"ash";
        post->m_Attributes.AddTail(value);
        EXPECT_NE(app->LogPointToFeature(post, lat * kDeg, -122.33 * kDeg, 10, 0, pointName, 0, 1, 4, true,
                                         true, 0, 0),
                  nullptr);
        doc->m_LogTarget.Reset();
        return post.Get();
    }
    // Select Feature To Log answered with the posts, and their entry form with a point name.
    void AnswerPostWithPointName(const wchar_t* pointName)
    {
        AnswerFeatureTypeToLog(L"Post");
        CTestDriver::OnDialog(IDD_ATTRIBUTES,
                              [pointName](CWnd* w)
                              {
                                  auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                                  EXPECT_TRUE(
                                      CTestDriver::SetText(&dlg->m_Form, IDC_FORM_FIRST_CONTROL, pointName));
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
    }
    // Edit > Duplicate Element of the selected point's feature: the copy, of the highest id, is
    // another post of species ash.
    void DuplicateSelected(CFeatureId logged)
    {
        ASSERT_NE(map->GetSelection(), nullptr);
        map->SendMessage(WM_COMMAND, 33136, 0);
        CTestDriver::DispatchPending();
        ASSERT_FALSE(doc->m_Features.empty());
        const auto& [copyId, copy] = *doc->m_Features.rbegin();
        ASSERT_GT(copyId, logged);
        ASSERT_FALSE(copy->m_Attributes.IsEmpty());
        ASSERT_EQ(copy->m_Attributes.GetHead()->m_strValue, CString(L"ash")) << "no copy of the ash post";
    }
    // The values and point names of the newest feature of the project as its file holds it.
    void ExpectNewestInFile(const wchar_t* type, const wchar_t* value, std::vector<std::wstring> pointNames)
    {
        const auto back = ReadBack(*doc);
        ASSERT_NE(back, nullptr);
        ASSERT_FALSE(back->m_Features.empty());
        const CUdfFeatureRecord* newest = back->m_Features.rbegin()->second;
        EXPECT_EQ(newest->m_strName, CString(type));
        std::vector<std::pair<std::wstring, std::wstring>> values;
        for (POSITION p = newest->m_Attributes.GetHeadPosition(); p;)
        {
            const CUdfAttributeRecord* a = newest->m_Attributes.GetNext(p);
            values.emplace_back(a->m_strName.Str(), a->m_strValue.Str());
        }
        EXPECT_EQ(values, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Species", value}}));
        std::vector<std::wstring> names;
        for (POSITION p = newest->m_Points.GetHeadPosition(); p;)
            names.push_back(newest->m_Points.GetNext(p)->m_strName.Str());
        EXPECT_EQ(names, pointNames);
    }

    LibraryTypes library;
    CAttributeDef* species = nullptr;
    COrvaFieldDoc* doc = nullptr;
    CMapControl* map = nullptr;
};
} // namespace

// Sticky Log Mode in the Logged Data stylus mode, with the feature information asked: a tap on a
// logged point logs a point there. The first tap (on an ash post) asks for the feature: a post of
// species elm, its point named Elm#4. Edit > Duplicate Element then copies the ash post tapped;
// with "oak" now offered, the next tap (on the other ash post) logs a post with the species of the
// post logged last and the point name Elm#5.
TEST_F(PreviousFeatureRoad, StickyMapLoggingAfterADuplicateTakesTheFeatureLoggedLast)
{
    CUdfFeatureRecord* first = LogAshPost(L"Ash#1", 47.600);
    CUdfFeatureRecord* second = LogAshPost(L"Ash#2", 47.602);
    app->SetStylusMode(4);
    map->ZoomToAll();
    CTestDriver::DispatchPending();
    map->UpdateWindow();
    const auto tap = [&](CUdfFeatureRecord* post)
    {
        CGeoPosition at = CGeoPosition::FromPointRecord(post->m_Points.GetHead());
        CTestDriver::Tap(map, map->GetTransformer().WorldToDevice(at.GetX(), at.GetY()));
        CTestDriver::DispatchPending();
    };
    View()->SendMessage(WM_COMMAND, ID_STICKY_LOG, 0);
    ASSERT_TRUE(app->m_StickyLogMode);
    AnswerPostWithPointName(L"Elm#4");
    tap(first);
    ASSERT_EQ(doc->m_Features.size(), 3u) << "the tap logged no post";
    const CFeatureId elm = doc->m_Features.rbegin()->first;

    ASSERT_NO_FATAL_FAILURE(DuplicateSelected(elm));
    species->m_strDefault = L"oak";
    tap(second);
    View()->SendMessage(WM_COMMAND, ID_STICKY_LOG, 0);
    EXPECT_FALSE(app->m_StickyLogMode);
    EXPECT_EQ(doc->m_Features.size(), 5u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    ExpectNewestInFile(L"Post", L"elm", {L"Elm#5"});
}

// Log a Point with the laser (values typed on its dialog) from the last logged point, an ash post;
// the feature chosen and named on the way: a post of species elm, its point Elm#4. Edit >
// Duplicate Element then copies the ash post; with "oak" now offered, Log Another Same Reference
// logs a post with the species of the post logged last and the point name Elm#5.
TEST_F(PreviousFeatureRoad, LaserLogAnotherAfterADuplicateTakesTheFeatureLoggedLast)
{
    CUdfFeatureRecord* ash = LogAshPost(L"Ash#1", 47.600);
    app->m_NoLaser = true;
    app->WriteProfileInt(L"Persist", L"LsrRefLsr", 0);
    app->WriteProfileString(L"Persist", L"LaserHeight", L"1.5");
    app->ClearReferencePoints();
    app->SetLogWith(2);
    const auto typedShot = [](const wchar_t* horizontal, const wchar_t* azimuth)
    {
        CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                              [=](CWnd* dlg)
                              {
                                  CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, horizontal);
                                  CTestDriver::SetText(dlg, IDC_LI_VERTICAL, L"0");
                                  CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, azimuth);
                                  CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"0.5");
                                  CTestDriver::PressButton(dlg, IDC_LI_LOG);
                              });
    };
    AnswerPostWithPointName(L"Elm#4");
    typedShot(L"30", L"90");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_POINT, 0);
    ASSERT_EQ(doc->m_Features.size(), 2u) << "the shot logged no post";
    const CFeatureId elm = doc->m_Features.rbegin()->first;

    TapVertexWithEditingStylus(*map, ash, ash->m_Points.GetHead());
    ASSERT_NO_FATAL_FAILURE(DuplicateSelected(elm));
    species->m_strDefault = L"oak";
    typedShot(L"20", L"0");
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_LASER_OFFSET, 0);
    app->SetLogWith(0);
    EXPECT_EQ(doc->m_Features.size(), 4u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    ExpectNewestInFile(L"Post", L"elm", {L"Elm#5"});
}
