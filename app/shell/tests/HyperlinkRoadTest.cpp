// A hyperlinked document opened from the entry form's link button in the running program: the
// link name resolves in the link folder, the document opens with the program the "Open With"
// setting names for its type (a script standing for the outside viewer), and the button returns
// only when that viewer has ended. The document has its execute bits set, as every file on a card
// mounted FAT has them, and is opened as a document, never run.
#include "ShellTestUtil.h"

#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"

#include "core/Registry.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The entry form's first row control, and the link button's id.
constexpr int kFirstFormControl = 20000;
constexpr int kLinkButton = 3;

void Script(const std::filesystem::path& file, const std::string& body)
{
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms(0755));
}

class HyperlinkRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"links.udf"));
        char dir[] = "/tmp/orva_viewer_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        scratch = dir;
    }
    void TearDown() override
    {
        if (key)
        {
            RegDeleteValue(key, L".TXT");
            RegCloseKey(key);
        }
        std::filesystem::remove_all(scratch);
        ShellFixture::TearDown();
    }

    std::filesystem::path scratch;
    HKEY key = nullptr;
};
} // namespace

TEST_F(HyperlinkRoad, LinkButtonOpensTheDocumentWithItsTypesViewerAndWaitsForIt)
{
    COrvaFieldDoc* doc = app->GetActiveDoc();
    // The feature library: a point type whose Doc attribute links to TXT files in the folder Docs,
    // opened with the system's default program, with the link button on the form.
    std::ofstream(HostPath(app->m_DataFolder + L"Links.fea"), std::ios::binary)
        << "$\r\n$Ver:\r\n3.2\r\n$#Units:\r\n0\r\n$Units:\r\n$#Features:\r\n1\r\n"
        << "$F1\r\nDoc Point,2,1,,0,40960,,32,3,1,0,0,,\r\n1,Doc,255,\r\n2004,2,0,0,1,0,,Docs,TXT,\r\n"
        << "$End of File\r\n";
    GetProjectApp().m_strFeatureFile = L"Links.fea";
    doc->LoadProjectSideFiles(true, false);

    // The document: a script, so that running it would show.
    const std::filesystem::path ran = scratch / "ran", viewed = scratch / "viewed", ended = scratch / "ended";
    const std::string document = HostPath(app->m_DataFolder + L"Docs\\report.TXT");
    std::filesystem::create_directories(std::filesystem::path(document).parent_path());
    Script(document, "touch '" + ran.string() + "'");
    // The viewer takes a while before it ends.
    const std::filesystem::path viewer = scratch / "viewer";
    Script(viewer, "printf '%s' \"$1\" > '" + viewed.string() + "'\nsleep 1\ntouch '" + ended.string() + "'");
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Orva\\Open With", 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const std::wstring program = viewer.wstring();
    RegSetValueEx(key, L".TXT", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                  static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));

    // A point of the type is logged with a tap on the map in Sticky Log Mode; the map shows the
    // place of a point logged before, so that the tap converts.
    doc->m_LogTarget.Reset();
    ASSERT_NE(
        app->LogPointToFeature(app->CreateLogFeature(), 0.8, -2.1, 0, 0, L"REF", 0, 1, 4, true, true, 0, 0),
        nullptr);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_ZOOM_LOGGED, 0);
    app->m_AskForAttributes = true;
    app->m_AskForPointName = false;
    app->SetStylusMode(0);
    View()->OnStickyLog();
    ASSERT_TRUE(app->m_StickyLogMode);

    CTestDriver::OnDialog(IDD_SELECT_FEATURE,
                          [](CWnd* w)
                          {
                              auto* dlg = static_cast<CSelectFeatureToLogDlg*>(w);
                              dlg->m_TabCtrl.SelectPage(0);
                              EXPECT_TRUE(dlg->m_AllPage.m_List.SelectFeatureTypeByName(L"Doc Point"));
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    bool endedWhenReturned = false;
    CString valueAfter;
    CTestDriver::OnDialog(IDD_ATTRIBUTES,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                              EXPECT_TRUE(CTestDriver::SetText(&dlg->m_Form, kFirstFormControl, L"report"));
                              EXPECT_TRUE(CTestDriver::PressButton(&dlg->m_Form, kLinkButton));
                              endedWhenReturned = std::filesystem::exists(ended);
                              valueAfter = CTestDriver::GetText(&dlg->m_Form, kFirstFormControl);
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CMapControl* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    CRect client;
    map->GetClientRect(&client);
    const std::uint32_t points = doc->GetPointCount();
    CTestDriver::Tap(map, CPoint(client.Width() / 3, client.Height() / 3));
    CTestDriver::DispatchPending();

    EXPECT_TRUE(endedWhenReturned) << "the link button returned before the viewer ended";
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the linked document was run";
    std::ifstream in(viewed);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument, document);
    EXPECT_EQ(valueAfter, CString(L"report"));
    ASSERT_EQ(doc->GetPointCount(), points + 1);
    const CUdfAttributeRecord* value = doc->m_Features.rbegin()->second->FindAttribute(L"Doc");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_strValue, CString(L"report"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
