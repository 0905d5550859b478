// The Basemap Feature Attributes dialog through the test driver: a selection shows the record, a
// value typed into the in-place editor (through its character filter) is confirmed and written,
// and ogrinfo reads it back; declining writes nothing; the dialog is made once.
#include "BasemapObjectUtil.h"

#include "basemap/CBasemapFeatureDlg.h"

#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "res/FoundationRes.h"

#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"

using namespace bmtest;

namespace
{
std::string ValueOf(const OgrFeature& f, const std::string& name)
{
    for (const auto& [n, v] : f.values)
        if (n == name)
            return v;
    return "?";
}

struct FeatureFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    std::wstring shp;
    CVectorLayer* layer = nullptr;

    void SetUp() override
    {
        EnsureBasemapResources();
        TestMainWindow();
        if (!HaveGdal())
            return;
        shp = Folder("featuredlg") + L"attrs.shp";
        ASSERT_TRUE(MakeShapefile(shp, "bm_edit.geojson"));
        basemap.m_AutoPreview = false;
        layer = basemap.NewLayer();
        layer->SetFullPath(shp.c_str());
        layer->SetShown(true);
        basemap.LoadLayers(layer);
        basemap.RefreshLayerState();
        basemap.SetActiveLayer(layer, false);
        CAttributeValueList::s_AskBeforeWriting = true;
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    CAttributeValueList& List() { return basemap.m_FeatureDlg->m_List; }
    int RowOf(const wchar_t* field)
    {
        for (int i = 0; i < List().GetItemCount(); ++i)
            if (List().GetItemText(i, 0) == field)
                return i;
        return -1;
    }
    // Edits a row as the user does: the editor opens, everything is selected, the text is typed
    // and Enter ends the edit.
    void Type(int row, const wchar_t* text)
    {
        List().SetFocus();
        CEdit* edit = List().EditLabel(row);
        ASSERT_NE(edit, nullptr);
        edit->SetFocus();
        edit->SetSel(0, -1);
        CTestDriver::Type(text);
        CTestDriver::Key(VK_RETURN, edit);
        CTestDriver::DispatchPending();
    }
};
} // namespace

TEST_F(FeatureFixture, TypedValuesAreFilteredConfirmedAndWritten)
{
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_TRUE(basemap.SetSelection(layer->GetElement(2), layer, 0));
    CBasemapFeatureDlg& dlg = *basemap.m_FeatureDlg;
    ASSERT_TRUE(dlg.Exists());
    const int nameRow = RowOf(L"NAME");
    const int valRow = RowOf(L"VAL");
    ASSERT_GE(nameRow, 0);
    ASSERT_GE(valRow, 0);
    EXPECT_EQ(Narrow(List().GetItemText(nameRow, 1)).substr(0, 6), "second");
    CTestDriver::SaveSnapshot(&dlg, SnapshotPath("basemap_feature_attributes.png").string().c_str());

    // The user who wants to be asked again unticks "Don't show this message again".
    std::vector<std::string> questions;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            questions.push_back(Narrow(static_cast<CMessageBoxDlg*>(box)->m_strText));
            if (box->IsDlgButtonChecked(IDC_MSG_DONTASK))
                CTestDriver::PressButton(box, IDC_MSG_DONTASK);
            CTestDriver::PressButton(box, questions.size() == 2 ? IDC_MSG_NO : IDC_MSG_YES);
        },
        0);
    CTestDriver::Arm();
    // The number filter drops the letters: "-1.25" is written.
    Type(valRow, L"a-1.2x5");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you certain you want to modify the basemap file attrs.DBF?");
    EXPECT_EQ(Narrow(List().GetItemText(valRow, 1)), "-1.25");
    // Declined: nothing written.
    Type(nameRow, L"Nope");
    EXPECT_EQ(questions.size(), 2u);
    Type(nameRow, L"Renamed");
    EXPECT_EQ(questions.size(), 3u);
    // The same value again: nothing asked, nothing written.
    Type(nameRow, L"Renamed");
    EXPECT_EQ(questions.size(), 3u);
    const auto features = OgrInfoFeatures(shp);
    ASSERT_GE(features.size(), 2u);
    EXPECT_EQ(ValueOf(features[1], "NAME"), "Renamed");
    EXPECT_DOUBLE_EQ(std::stod(ValueOf(features[1], "VAL")), -1.25);
    EXPECT_EQ(ValueOf(features[0], "NAME"), "first");

    // Another element of the same layer keeps the rows and changes the values.
    ASSERT_TRUE(basemap.SetSelection(layer->GetElement(3), layer, 0));
    EXPECT_EQ(Narrow(List().GetItemText(nameRow, 1)).substr(0, 5), "third");
    // Show again: the same window.
    HWND before = dlg.m_hWnd;
    dlg.Show();
    EXPECT_EQ(dlg.m_hWnd, before);
    dlg.CloseIfOpen();
    EXPECT_FALSE(dlg.Exists());
    // Closed and opened again, twice: its command bar still has its one "Close" button.
    for (int k = 0; k < 2; ++k)
    {
        dlg.Show();
        ASSERT_TRUE(dlg.Exists());
        EXPECT_EQ(dlg.m_CommandBar.GetButtonCount(), 1);
        dlg.CloseIfOpen();
    }
}

// The question opens with "Don't show this message again this session" ticked: kept ticked, Yes
// writes and No writes nothing, and either way the later edits of the session are not asked.
TEST_F(FeatureFixture, TheQuestionStartsTickedAndATickEndsIt)
{
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    for (const int answer : {IDC_MSG_YES, IDC_MSG_NO})
    {
        SCOPED_TRACE(answer);
        CAttributeValueList::s_AskBeforeWriting = true;
        ASSERT_TRUE(basemap.SetSelection(layer->GetElement(1), layer, 0));
        const int nameRow = RowOf(L"NAME");
        ASSERT_GE(nameRow, 0);
        int asked = 0;
        bool tickedAtOpen = false;
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [&](CWnd* box)
            {
                ++asked;
                tickedAtOpen = box->IsDlgButtonChecked(IDC_MSG_DONTASK) == BST_CHECKED;
                CTestDriver::PressButton(box, answer);
            },
            0);
        CTestDriver::Arm();
        const wchar_t* first = answer == IDC_MSG_YES ? L"Ticked" : L"Declined";
        Type(nameRow, first);
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(tickedAtOpen);
        EXPECT_FALSE(CAttributeValueList::s_AskBeforeWriting);
        // The next edit is written without a question.
        Type(nameRow, answer == IDC_MSG_YES ? L"Again" : L"Unasked");
        EXPECT_EQ(asked, 1);
        const auto features = OgrInfoFeatures(shp);
        ASSERT_GE(features.size(), 1u);
        EXPECT_EQ(ValueOf(features[0], "NAME"), answer == IDC_MSG_YES ? "Again" : "Unasked");
        CTestDriver::Reset();
    }
}

// A selection that changes while a value is being typed closes the editor without writing it:
// the typed text belonged to the record shown before.
TEST_F(FeatureFixture, ANewSelectionClosesTheEditorUnwritten)
{
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    CAttributeValueList::s_AskBeforeWriting = false;
    ASSERT_TRUE(basemap.SetSelection(layer->GetElement(1), layer, 0));
    const int nameRow = RowOf(L"NAME");
    ASSERT_GE(nameRow, 0);
    List().SetFocus();
    CEdit* edit = List().EditLabel(nameRow);
    ASSERT_NE(edit, nullptr);
    edit->SetFocus();
    edit->SetSel(0, -1);
    CTestDriver::Type(L"Typed");
    CTestDriver::DispatchPending();
    ASSERT_TRUE(basemap.SetSelection(layer->GetElement(2), layer, 0));
    EXPECT_EQ(List().GetEditControl(), nullptr) << "the editor stays open";
    EXPECT_EQ(Narrow(List().GetItemText(nameRow, 1)).substr(0, 6), "second");
    const auto features = OgrInfoFeatures(shp);
    ASSERT_GE(features.size(), 2u);
    EXPECT_EQ(ValueOf(features[0], "NAME"), "first");
    EXPECT_EQ(ValueOf(features[1], "NAME"), "second");
}
