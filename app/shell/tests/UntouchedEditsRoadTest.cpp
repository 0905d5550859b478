// Edit Attributes and Edit Point Location opened from Logged Data Info and closed with OK, nothing
// typed, through the program: the project file stays byte for byte as it was, with kilometres as
// the display unit and grid coordinates shown (fields that round a position to 10 m), a number
// stored at full precision (as a receiver or a serial device gives it) in an attribute shown with
// one decimal, and the menu value "Pine" of a menu whose item "Pine dead" comes first. Nothing asks
// "change the values?" or "move the point?".
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "attributes/AttributesDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureFile.h"
#include "project/CFeatureType.h"
#include "project/CMenuItemTree.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"

#include "ui/MessageBox.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a feature code file holding the one type (which it deletes) and loads it as the
// project's.
void UseFeatureCodes(COrvaFieldApp& app, CFeatureType* type, const CString& file)
{
    CFeatureFile fea;
    CFeatureTypeMap types;
    CString key = type->m_strName;
    key.MakeUpper();
    types.SetAt(key, type);
    fea.SetFeatures(types);
    fea.SetFeatureOrder({type->m_strName});
    ASSERT_TRUE(fea.Write(app.m_DataFolder + file));
    types.DeleteAll();
    GetProjectApp().m_strFeatureFile = file;
    app.GetActiveDoc()->LoadProjectSideFiles(true, false);
}
} // namespace

TEST_F(ShellFixture, EditAttributesAndEditPointLocationWithNothingTypedLeaveTheProjectFileAsItWas)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"untouched.udf"));
    app->m_NoGps = true; // no receiver: its start is not part of this road
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    app->m_Units = 4;    // kilometres
    app->m_CoordSys = 1; // Northing-Easting
    COrvaFieldDoc* doc = app->GetActiveDoc();
    auto* tree = new CFeatureType;
    tree->m_strName = L"Tree";
    tree->m_nKind = UDF_KIND_POINT;
    auto* girth = new CAttributeDef;
    girth->m_nKind = ATTR_KIND_NUMBER;
    girth->m_strName = L"Girth";
    girth->m_nDecimals = 1;
    girth->m_dMin = 0.0;
    girth->m_dMax = 1000.0;
    tree->AddAttribute(girth);
    auto* species = new CAttributeDef;
    species->m_nKind = ATTR_KIND_MENU;
    species->m_strName = L"Species";
    species->m_Items.m_Items.push_back(new CMenuItemNode(L"Pine dead"));
    species->m_Items.m_Items.push_back(new CMenuItemNode(L"Pine"));
    tree->AddAttribute(species);
    ASSERT_NO_FATAL_FAILURE(UseFeatureCodes(*app, tree, L"Untouched.fea"));
    auto* feature = new CUdfFeatureRecord;
    feature->m_strName = L"Tree";
    feature->m_nKind = UDF_KIND_POINT;
    auto* girthValue = new CUdfAttributeRecord;
    girthValue->m_nValueKind = UDF_VALUE_NUMBER;
    girthValue->m_strName = L"Girth";
    girthValue->m_dValue = 123.456789012345;
    girthValue->m_nDecimals = 1;
    girthValue->m_dMax = 1000.0;
    feature->m_Attributes.AddTail(girthValue);
    auto* speciesValue = new CUdfAttributeRecord;
    speciesValue->m_nValueKind = UDF_VALUE_MENU;
    speciesValue->m_strName = L"Species";
    speciesValue->m_strValue = L"Pine";
    feature->m_Attributes.AddTail(speciesValue);
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(LogPointInto(*doc, feature, 48.2012345678901, 16.3712345678901, 1000));
    doc->m_LogTarget.Reset();
    CUdfPointRecord* point = feature->m_Points.GetHead();
    ASSERT_TRUE(doc->m_UdfFile.Flush());
    const std::string project = HostPath(GetProjectApp().m_strProjectPath);
    const std::string before = Bytes(project);
    ASSERT_FALSE(before.empty());

    int attributes = 0, locations = 0;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              ++attributes;
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                          [&](CWnd* w)
                          {
                              ++locations;
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_EDIT);
                              CTestDriver::TapTab(&dlg->m_TabCtrl, 0);
                              CTestDriver::PressButton(&dlg->m_FeaturePage, IDC_INFO_EDIT);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLoggedDataInfoDlg info(point, true, app->GetMainFrame());
    info.DoModal();
    EXPECT_EQ(attributes, 1);
    EXPECT_EQ(locations, 1);
    // No question was asked (a box would be unanswered), and nothing was written.
    for (const std::wstring& unanswered : CTestDriver::Unanswered())
        ADD_FAILURE() << "unanswered: " << CString(unanswered.c_str()).Str();
    ASSERT_TRUE(doc->m_UdfFile.Flush());
    EXPECT_TRUE(Bytes(project) == before) << "the project file changed";
    // The form's values, made again from the controls at OK, are the stored ones.
    ASSERT_EQ(feature->m_Attributes.GetCount(), 2);
    EXPECT_EQ(feature->m_Attributes.GetHead()->m_dValue, 123.456789012345);
    EXPECT_EQ(feature->m_Attributes.GetTail()->m_strValue, CString(L"Pine"));
}

// A text value stored in an older record layout (40 characters of text) and edited to a longer
// text: the record is not rewritten with the text cut; the program says the value could not be
// written, and the file keeps the value it held.
TEST_F(ShellFixture, ALongerTextIsNotCutIntoAnOlderRecord)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"oldrecord.udf"));
    app->m_NoGps = true;
    COrvaFieldDoc* doc = app->GetActiveDoc();
    auto* post = new CFeatureType;
    post->m_strName = L"Post";
    post->m_nKind = UDF_KIND_POINT;
    auto* note = new CAttributeDef;
    note->m_nKind = ATTR_KIND_TEXT;
    note->m_strName = L"Note";
    note->m_nMaxLength = 200;
    post->AddAttribute(note);
    ASSERT_NO_FATAL_FAILURE(UseFeatureCodes(*app, post, L"OldRecord.fea"));
    auto* feature = new CUdfFeatureRecord;
    feature->m_strName = L"Post";
    feature->m_nKind = UDF_KIND_POINT;
    auto* noteValue = new CUdfAttributeRecord;
    noteValue->m_nVersion = 2; // as a project of an older version holds it
    noteValue->m_nValueKind = UDF_VALUE_TEXT;
    noteValue->m_strName = L"Note";
    noteValue->m_strValue = L"short";
    feature->m_Attributes.AddTail(noteValue);
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(LogPointInto(*doc, feature, 48.2, 16.37, 1000));
    doc->m_LogTarget.Reset();
    ASSERT_TRUE(doc->m_UdfFile.Flush());
    const std::string project = HostPath(GetProjectApp().m_strProjectPath);
    const std::string before = Bytes(project);

    const CString longer(std::wstring(60, L'x').c_str());
    std::vector<std::wstring> told;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            told.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
            if (!CTestDriver::PressButton(w, IDC_MSG_YES))
                static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CAttributesDlg*>(w);
                              ASSERT_TRUE(CTestDriver::SetText(&dlg->m_Form, IDC_FORM_FIRST_CONTROL, longer));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLoggedDataInfoDlg*>(w);
                              CTestDriver::PressButton(&dlg->m_FeaturePage, IDC_INFO_EDIT);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLoggedDataInfoDlg info(feature, true, app->GetMainFrame());
    info.DoModal();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].find(L"could not be written to the project file"), std::wstring::npos) << told[1];
    ASSERT_TRUE(doc->m_UdfFile.Flush());
    EXPECT_TRUE(Bytes(project) == before) << "the older record was rewritten";
}
