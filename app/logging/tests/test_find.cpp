// The Find dialog over logged features and a basemap layer double: text and range searches, the
// cap of 100 rows, the saved search, and a row whose feature was deleted through Edit... that is
// not used afterwards.
#include "LoggingTestUtil.h"

#include "logging/CFindDlg.h"
#include "logging/CLoggedDataDlgs.h"

#include "project/CFeatureFilter.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

using namespace logtest;

namespace
{
// A layer whose attribute table is a small in-memory table: a text field "Owner" and a number
// field "Height"; its search tests text fields by containment and numbers by range, as the
// basemap's layers do.
struct LayerDouble
{
    // The position in this vector decides the record number: index i is reported as record i + 1.
    std::vector<std::pair<std::wstring, double>> rows;
    // The returned layer refers back to this object through its pointer and its search function,
    // so the double must outlive each layer made from it. Rows are read when the search runs, so a
    // test may fill them after the layer is made.
    CFindLayer Layer(const wchar_t* name)
    {
        CFindLayer layer;
        layer.name = name;
        layer.fields = {L"Owner", L"Height"};
        // Matched to the fields by position: Owner is type 1, the text field, and Height is type
        // 2, the number field.
        layer.fieldTypes = {1, 2};
        layer.layer = this;
        layer.find = [this](const CFeatureFilter& filter, std::vector<int>& records)
        {
            for (size_t i = 0; i < rows.size(); ++i)
            {
                bool hit = false;
                // An empty attribute name stands for all attributes. A range search can hit only
                // Height and a text search only Owner, so a range asked of Owner finds nothing.
                if (filter.m_nValueMode == CFeatureFilter::VALUE_RANGE)
                    hit = (filter.m_strAttribute.IsEmpty() || filter.m_strAttribute == L"Height") &&
                          filter.MatchesNumber(rows[i].second);
                else
                    hit = (filter.m_strAttribute.IsEmpty() || filter.m_strAttribute == L"Owner") &&
                          filter.MatchesText(rows[i].first.c_str());
                // Record numbers start at 1: "Oak Ltd" at index 3 is reported as record 4.
                if (hit)
                    records.push_back(static_cast<int>(i) + 1);
            }
            return !records.empty();
        };
        return layer;
    }
};

// Gives each test a new project with one point type, Tree, and one layer, Parcels. The Go To
// services only record what they were asked for, so a test can check the target without a map.
class FindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app.NewProject(L"find");
        // Both lists are emptied before Tree is added, so no types from elsewhere show up in the
        // searches over all features.
        GetProjectApp().m_Features.DeleteAll();
        GetProjectApp().m_FeatureOrder.clear();
        tree = app.AddType(L"Tree", UDF_KIND_POINT, {L"Species"});
        // The layer list is made anew on each request, but its search reads the fixture's rows, so
        // rows set in the test body are found.
        FindServices().layers = [this] { return std::vector<CFindLayer>{parcels.Layer(L"Parcels")}; };
        FindServices().goToFeature = [this](CUdfFeatureRecord* f)
        {
            wentTo = f;
            return true;
        };
        // The layer pointer passed in is ignored. The non-null return value stands for a layer
        // that was found.
        FindServices().goToRecord = [this](void*, int record)
        {
            wentToRecord = record;
            return static_cast<void*>(&parcels);
        };
    }
    void TearDown() override
    {
        // The service functions capture this fixture, so they are dropped before it is destroyed.
        FindServices() = CFindServices();
        CTestDriver::Reset();
    }
    // Logs one point feature of type Tree. A null species adds no attribute value at all, which is
    // not the same as an empty one.
    CUdfFeatureRecord* LogTree(const wchar_t* species)
    {
        // Cleared first, so that nothing from an earlier log stays in the target beside the mode
        // and type set here.
        app.doc->m_LogTarget.Reset();
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = tree;
        CLogFeature f = app.CreateLogFeature();
        if (species)
        {
            auto* value = new CUdfAttributeRecord;
            value->m_strName = L"Species";
            value->m_strValue = species;
            f->m_Attributes.AddTail(value);
        }
        EXPECT_TRUE(app.LogPointToFeature(f, 0.1, 0.2, 0, 1700000000, L"t", 0, 1, 1, false, false, 0, 0));
        // The pointer stays usable after the local f is gone, because the logged record is now in
        // the project.
        return f.Get();
    }
    // Runs the dialog with a search set by the test; check sees the dialog after "Find".
    int Search(const wchar_t* feature, const wchar_t* attribute, const wchar_t* text, const wchar_t* from,
               const wchar_t* to, const std::function<void(CFindDlg&)>& check, bool selectMode = false)
    {
        // The handler has to be registered before DoModal, which does not return until the dialog
        // is closed. It plays the user from inside the dialog.
        CTestDriver::OnDialog(IDD_FIND,
                              [&](CWnd* w)
                              {
                                  auto& dlg = *static_cast<CFindDlg*>(w);
                                  auto& features = *static_cast<CComboBox*>(w->GetDlgItem(IDC_FIND_FEATURE));
                                  features.SetCurSel(features.FindStringExact(-1, feature));
                                  // SetCurSel sends no change notification, so the handler is
                                  // called by hand. This is done before the attribute is looked up
                                  // in its own list.
                                  dlg.OnFeatureChanged();
                                  auto& attrs = *static_cast<CComboBox*>(w->GetDlgItem(IDC_FIND_ATTRIBUTE));
                                  attrs.SetCurSel(attrs.FindStringExact(-1, attribute));
                                  dlg.OnAttributeChanged();
                                  CTestDriver::SetText(w, IDC_FIND_TEXT, text);
                                  CTestDriver::SetText(w, IDC_FIND_FROM, from);
                                  CTestDriver::SetText(w, IDC_FIND_TO, to);
                                  CTestDriver::PressButton(w, IDC_FIND_FIND);
                                  check(dlg);
                                  // When check has ended the dialog through Go To, one of these
                                  // pointers is set, and a cancel is not sent on top of that
                                  // result. Otherwise the cancel is what lets DoModal return.
                                  if (!dlg.m_pFoundFeature && !dlg.m_pFoundLayer)
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CFindDlg dlg(nullptr, selectMode);
        return dlg.DoModal();
    }
    // Joins the first two columns of each row into one string, such as "Parcels#4", so that a
    // whole result list can be compared at once, order included.
    static std::vector<std::wstring> Rows(CFindDlg& dlg)
    {
        std::vector<std::wstring> rows;
        for (int i = 0; i < dlg.m_List.GetItemCount(); ++i)
            rows.push_back((dlg.m_List.GetItemText(i, 0) + L"#" + dlg.m_List.GetItemText(i, 1)).GetString());
        return rows;
    }
    // Declared before app, so it is built first and destroyed last.
    FlatFoundation foundation;
    FakeApp app;
    CFeatureType* tree = nullptr;
    LayerDouble parcels;
    CUdfFeatureRecord* wentTo = nullptr;
    int wentToRecord = 0;
};
} // namespace

TEST_F(FindTest, TextAndRangeSearchesOverFeaturesAndLayers)
{
    CUdfFeatureRecord* oak = LogTree(L"Red Oak");
    LogTree(L"Pine");
    CUdfFeatureRecord* bare = LogTree(nullptr);
    // The text "oak" fits "Oakes" (record 1) and "Oak Ltd" (record 4). In the range 5 to 10 the
    // heights 7, 5 and 9 give records 2, 4 and 5, while 3 and 12 fall outside.
    parcels.rows = {{L"Oakes", 3}, {L"Smith", 7}, {L"Brown", 12}, {L"Oak Ltd", 5}, {L"Lee", 9}};
    MessageAnswers messages;
    Search(L"ALL FEATURES", L"ALL ATTRIBUTES", L"oak", L"", L"",
           [&](CFindDlg& d)
           {
               EXPECT_EQ(Rows(d),
                         (std::vector<std::wstring>{L"Parcels#1", L"Parcels#4",
                                                    L"Tree#" + std::to_wstring(oak->GetId().Value()),
                                                    L"Tree#" + std::to_wstring(bare->GetId().Value())}))
                   << "a feature without values passes; layers are searched too";
               EXPECT_FALSE(d.GetDlgItem(IDC_FIND_GOTO)->IsWindowEnabled());
           });
    // A number field offered as From/To: 10 to 5 searches 5 to 10, both ends included.
    Search(L"Parcels", L"Height", L"", L"10", L"5",
           [&](CFindDlg& d)
           {
               EXPECT_FALSE(d.GetDlgItem(IDC_FIND_TEXT)->IsWindowEnabled());
               EXPECT_EQ(Rows(d), (std::vector<std::wstring>{L"Parcels#2", L"Parcels#4", L"Parcels#5"}));
           });
    // Neither search raised a message, so limits given in reverse order are accepted silently.
    EXPECT_TRUE(messages.shown.empty());
    // The search is saved and restored when the dialog opens again.
    EXPECT_EQ(app.strings[L"FndFeat"], L"Parcels");
    // Saved as typed, not swapped: From stays 10 and To stays 5, although the search ran from 5 to
    // 10.
    EXPECT_EQ(app.strings[L"FndFrom"], L"10");
    // Search() is not used here because it would overwrite the restored choices before they could
    // be read.
    CTestDriver::OnDialog(IDD_FIND,
                          [&](CWnd* w)
                          {
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FIND_FEATURE), CString(L"Parcels"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FIND_ATTRIBUTE), CString(L"Height"));
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_FIND_TO), CString(L"5"));
                              CTestDriver::SaveSnapshot(w, (SnapshotDir() / "find.png").string().c_str());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CFindDlg again;
    again.DoModal();
}

TEST_F(FindTest, AtMostOneHundredRowsWithTheMessage)
{
    // 60 trees and 50 parcels make 110 matches. Neither source reaches 100 alone, so the cap must
    // count both together.
    for (int i = 0; i < 60; ++i)
        LogTree(L"Oak");
    for (int i = 0; i < 50; ++i)
        parcels.rows.push_back({L"oak grove", static_cast<double>(i)});
    MessageAnswers messages;
    Search(L"ALL FEATURES", L"ALL ATTRIBUTES", L"OAK", L"", L"",
           [&](CFindDlg& d) { EXPECT_EQ(d.m_List.GetItemCount(), 100); });
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], L"Too many features found.\n Only first 100 will be displayed.\nNarrow your search and try again.");
}

TEST_F(FindTest, ARowWhoseFeatureWasDeletedIsNotUsedAndGoToEndsWithTheFeature)
{
    // Both trees have the same species, so one search lists both and a second row remains once the
    // first feature is deleted.
    CUdfFeatureRecord* first = LogTree(L"Ash");
    CUdfFeatureRecord* second = LogTree(L"Ash");
    MessageAnswers messages;
    messages.Answer(L"WARNING: The feature will be marked deleted", IDYES);
    // OnEdit opens this second dialog while the Find dialog is still up. Its handler presses
    // Delete, and the answer prepared above confirms the warning.
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* info = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&info->m_FeaturePage, IDC_INFO_DELETE);
                          });
    // Read now, because the first pointer must not be followed once the feature has been deleted.
    const std::uint32_t firstId = first->GetId().Value();
    const int result = Search(L"Tree", L"Species", L"ash", L"", L"",
                              [&](CFindDlg& d)
                              {
                                  // A failed ASSERT leaves only this lambda. Search() then cancels
                                  // the dialog, so the test ends instead of hanging.
                                  ASSERT_EQ(d.m_List.GetItemCount(), 2);
                                  d.m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                                  ASSERT_NE(d.SelectedResult(), nullptr);
                                  d.OnEdit();
                                  // The feature is gone but its row stays in the list, which is
                                  // why the second tree is still at index 1 below.
                                  EXPECT_EQ(app.doc->m_Features.size(), 1u);
                                  EXPECT_EQ(d.SelectedResult(), nullptr) << "the deleted feature's row";
                                  d.OnGoTo();
                                  EXPECT_EQ(d.m_pFoundFeature, nullptr) << "Go To does nothing on it";
                                  EXPECT_EQ(wentTo, nullptr);
                                  // Row 0 is deselected first, so that row 1 is the only row
                                  // selected when Go To runs.
                                  d.m_List.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
                                  d.m_List.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                                  d.OnGoTo();
                              });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(wentTo, second);
    // Looked up by the saved id, which does not touch the deleted record.
    EXPECT_EQ(app.doc->FindFeature(CFeatureId(firstId)), nullptr);
}
