// An attribute linked to a dBASE table through the program: the table the feature type names has
// gone from its folder, and the program finds it in its own program folder (the data folder does
// not hold it); once the user accepts it there, the form's Query completes the typed key and fills
// the linked value from the record found (the values below are GDAL's ogrinfo reading of the table,
// app/attributes/tests/data/trees.ogrinfo.txt).
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class DataLinkRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"links.udf"));
    }
    void TearDown() override
    {
        CFeatureType* type = nullptr;
        if (GetProjectApp().m_Features.Lookup(L"Tree", type))
        {
            GetProjectApp().m_Features.RemoveKey(L"Tree");
            delete type;
        }
        ShellFixture::TearDown();
    }
};

CAttributeDef* LinkedAttribute(const wchar_t* name, int mode, const wchar_t* field)
{
    auto* def = new CAttributeDef;
    def->m_strName = name;
    def->m_nKind = ATTR_KIND_TEXT;
    def->m_DataLink.SetMode(mode);
    def->m_DataLink.SetDatabaseFile(L"\\Old Card\\trees.dbf");
    def->m_DataLink.SetFieldName(field);
    def->m_DataLink.SetPartialMatch(1);
    def->m_DataLink.SetFirstMatch(1);
    return def;
}
} // namespace

TEST_F(DataLinkRoad, AMovedTableIsFoundInTheProgramFolder)
{
    // The table in the program's folder, not in the data folder.
    const std::string program = HostPath(app->m_ProgramFolder);
    ASSERT_FALSE(program.empty());
    std::filesystem::copy_file(std::string(ORVA_APP_SOURCE_DIR) + "/attributes/tests/data/trees.dbf",
                               program + "/trees.dbf", std::filesystem::copy_options::overwrite_existing);
    ASSERT_FALSE(std::filesystem::exists(HostPath(app->m_DataFolder + L"trees.dbf")));
    auto* type = new CFeatureType;
    type->m_strName = L"Tree";
    type->m_nKind = UDF_KIND_POINT;
    type->m_Attributes.push_back(LinkedAttribute(L"Species", CDataLink::ModeKeyValue, L"NAME"));
    type->m_Attributes.push_back(LinkedAttribute(L"Height", CDataLink::ModeLinkedValue, L"HEIGHT"));
    GetProjectApp().m_Features.SetAt(L"Tree", type);

    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    std::vector<std::wstring> messages;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            messages.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.Str());
            // Yes to the table found; OK to the note that every link now uses it.
            CTestDriver::PressButton(box, messages.size() == 1 ? IDC_MSG_YES : IDCANCEL);
        },
        2);
    CString species, height;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              auto& form = static_cast<CAttributesTimedDlg*>(w)->m_Form;
                              CWnd* key = form.FindControl(L"Species");
                              CWnd* linked = form.FindControl(L"Height");
                              ASSERT_TRUE(key && linked);
                              key->SetWindowText(L"pine");
                              CTestDriver::PressButton(&form, IDC_FORM_QUERY);
                              key->GetWindowText(species);
                              linked->GetWindowText(height);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    // Sticky logging: the first place tapped on the map asks for the feature type and its form.
    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              ASSERT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Tree"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    View()->OnStickyLog();
    ASSERT_TRUE(app->m_StickyLogMode);
    app->LogPointAtMapLocation(0.8, 0.16, 0, false);
    ASSERT_EQ(messages.size(), 2u);
    // The question names the folder it found the table in: the program's.
    const CString programFolder = app->m_ProgramFolder;
    CString folder = programFolder;
    folder.TrimRight(L'\\');
    EXPECT_NE(messages[0].find(folder.Str()), std::wstring::npos)
        << std::string(messages[0].begin(), messages[0].end());
    EXPECT_EQ(species, CString(L"PINE-22"));
    height.Trim();
    EXPECT_EQ(height, CString(L"25"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
