// A hyperlinked document opened from the entry form's link button in the running program: the
// link name resolves in the link folder, the document opens with the program the "Open With"
// setting names for its type (a script standing for the outside viewer), and the button returns
// only when that viewer has ended. The document has its execute bits set, as every file on a card
// mounted FAT has them, and is opened as a document, never run, also when no program opens its
// type.
#include "ShellTestUtil.h"

#include "attributes/AttributesDlg.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/LoggingRes.h"

#include "core/DevicePath.h"
#include "core/Registry.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The entry form's first row control, and the link button's id.
constexpr int kHyperlinkFirstFormControl = 20000;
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

    // The feature library: a point type whose Doc attribute links to files of the type in the
    // folder Docs, opened with the system's default program, with the link button on the form.
    // With a program, the link opens with that program (the "Other" viewer) instead.
    void UseLinkFeatureCodes(const char* fileType, const std::string& otherProgram = std::string(),
                             const char* folder = "Docs")
    {
        std::ofstream(HostPath(app->m_DataFolder + L"Links.fea"), std::ios::binary)
            << "$\r\n$Ver:\r\n3.2\r\n$#Units:\r\n0\r\n$Units:\r\n$#Features:\r\n1\r\n"
            << "$F1\r\nDoc Point,2,1,,0,40960,,32,3,1,0,0,,\r\n1,Doc,255,\r\n2004,2,0,0,1,"
            << (otherProgram.empty() ? "0" : "2") << "," << otherProgram << "," << folder << "," << fileType
            << ",\r\n"
            << "$End of File\r\n";
        GetProjectApp().m_strFeatureFile = L"Links.fea";
        app->GetActiveDoc()->LoadProjectSideFiles(true, false);
    }

    // A point of the type is logged with a tap on the map in Sticky Log Mode; the map shows the
    // place of a point logged before, so that the tap converts. The link value is typed on the
    // entry form and its link button pressed; then the form is closed with OK.
    void LogPointPressingTheLinkButton(const wchar_t* link, const std::function<void(CWnd* form)>& afterLink)
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        doc->m_LogTarget.Reset();
        ASSERT_NE(LogIntoNewFeature(*app, 0.8, -2.1, 0, 0, L"REF", 0, 1, 4, true, true, 0, 0), nullptr);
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
        CTestDriver::OnDialog(IDD_ATTRIBUTES,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CAttributesTimedDlg*>(w);
                                  EXPECT_TRUE(
                                      CTestDriver::SetText(&dlg->m_Form, kHyperlinkFirstFormControl, link));
                                  EXPECT_TRUE(CTestDriver::PressButton(&dlg->m_Form, kLinkButton));
                                  afterLink(&dlg->m_Form);
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CMapControl* map = View()->GetMap();
        ASSERT_NE(map, nullptr);
        CRect client;
        map->GetClientRect(&client);
        const std::uint32_t points = doc->GetPointCount();
        CTestDriver::Tap(map, CPoint(client.Width() / 3, client.Height() / 3));
        CTestDriver::DispatchPending();
        ASSERT_EQ(doc->GetPointCount(), points + 1);
    }

    // The default program for the type: a script that writes the file it is handed to a file.
    void UseRecordingViewer(const wchar_t* extension, const std::filesystem::path& viewed)
    {
        const std::filesystem::path viewer = scratch / "viewer";
        Script(viewer, "printf '%s' \"$1\" > '" + viewed.string() + "'");
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Orva\\Open With", 0, nullptr, 0, 0, nullptr,
                                 &key, nullptr),
                  ERROR_SUCCESS);
        const std::wstring program = viewer.wstring();
        RegSetValueEx(key, extension, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                      static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
    }

    // The link "report" of a feature library with the link folder given, pressed on the entry
    // form, opens the one document put at the handheld path given.
    void LinkOpensTheDocumentAt(const char* folder, const CString& device)
    {
        UseLinkFeatureCodes("TXT", std::string(), folder);
        const std::filesystem::path viewed = scratch / "viewed";
        UseRecordingViewer(L".TXT", viewed);
        // Only the one document: copies left by earlier tests in the other places go first.
        for (const CString& place :
             {app->m_DataFolder + L"report.TXT", app->m_DataFolder + L"Docs\\report.TXT",
              DataParent() + L"report.TXT", DataParent() + L"Docs\\report.TXT",
              CString(L"\\Docs\\report.TXT"), CString(L"\\report.TXT")})
            std::filesystem::remove(HostPath(place));
        const std::string document = HostPath(device);
        std::filesystem::create_directories(std::filesystem::path(document).parent_path());
        std::ofstream(document) << "report\n";
        std::vector<std::wstring> messages;
        KeepMessageTexts(messages);
        CString valueAfter;
        LogPointPressingTheLinkButton(
            L"report",
            [&](CWnd* form) { valueAfter = CTestDriver::GetText(form, kHyperlinkFirstFormControl); });
        EXPECT_TRUE(messages.empty()) << DevicePath::WideToUtf8(messages.front());
        std::ifstream in(viewed);
        std::string argument;
        std::getline(in, argument);
        EXPECT_EQ(argument, document);
        EXPECT_EQ(valueAfter, CString(L"report"));
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        std::filesystem::remove(document);
    }

    // The folder that holds the data folder, as a handheld path ending with a backslash.
    CString DataParent() const
    {
        std::wstring data = app->m_DataFolder.Str();
        while (!data.empty() && data.back() == L'\\')
            data.pop_back();
        return CString(data.substr(0, data.rfind(L'\\') + 1).c_str());
    }

    std::filesystem::path scratch;
    HKEY key = nullptr;
};
} // namespace

TEST_F(HyperlinkRoad, LinkButtonOpensTheDocumentWithItsTypesViewerAndWaitsForIt)
{
    COrvaFieldDoc* doc = app->GetActiveDoc();
    UseLinkFeatureCodes("TXT");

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

    bool endedWhenReturned = false;
    CString valueAfter;
    LogPointPressingTheLinkButton(L"report",
                                  [&](CWnd* form)
                                  {
                                      endedWhenReturned = std::filesystem::exists(ended);
                                      valueAfter = CTestDriver::GetText(form, kHyperlinkFirstFormControl);
                                  });

    EXPECT_TRUE(endedWhenReturned) << "the link button returned before the viewer ended";
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the linked document was run";
    std::ifstream in(viewed);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument, document);
    EXPECT_EQ(valueAfter, CString(L"report"));
    const CUdfAttributeRecord* value = doc->m_Features.rbegin()->second->FindAttribute(L"Doc");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_strValue, CString(L"report"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A linked document of a type that no program opens (no "Open With" entry for it, and not an
// image for the internal viewer): the user is told which file could not be opened, the document is
// not run, and the link value stays on the form.
TEST_F(HyperlinkRoad, DocumentOfATypeNoProgramOpensIsReported)
{
    UseLinkFeatureCodes("XYZ");
    const std::filesystem::path ran = scratch / "ran";
    const CString device = app->m_DataFolder + L"Docs\\report.XYZ";
    const std::string document = HostPath(device);
    std::filesystem::create_directories(std::filesystem::path(document).parent_path());
    Script(document, "touch '" + ran.string() + "'");
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);
    CString valueAfter;
    LogPointPressingTheLinkButton(L"report", [&](CWnd* form)
                                  { valueAfter = CTestDriver::GetText(form, kHyperlinkFirstFormControl); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], L"Could not start link viewer for file:\n" + device.Str() + L"\n");
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the linked document was run";
    EXPECT_EQ(valueAfter, CString(L"report"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A link whose attribute names another program as its viewer (a program in the device's folders):
// once the user agreed to start it, the program is handed the document where the host has it, and
// the link button returns when it has ended.
TEST_F(HyperlinkRoad, OtherViewerProgramGetsTheHostPathOfTheDocument)
{
    const std::filesystem::path viewed = scratch / "viewed", ended = scratch / "ended";
    const CString program = app->m_DataFolder + L"viewer";
    app->WriteProfileString(L"Link Programs", program, nullptr);
    Script(HostPath(program),
           "printf '%s' \"$1\" > '" + viewed.string() + "'\nsleep 1\ntouch '" + ended.string() + "'");
    UseLinkFeatureCodes("TXT", DevicePath::WideToUtf8(program.Str()));
    const std::string document = HostPath(app->m_DataFolder + L"Docs\\report.TXT");
    std::filesystem::create_directories(std::filesystem::path(document).parent_path());
    std::ofstream(document) << "report\n";
    int asked = 0;
    CTestDriver::OnText(L"Start this program?",
                        [&](CWnd* box)
                        {
                            ++asked;
                            EXPECT_NE(static_cast<CMessageBoxDlg*>(box)->m_strText.Find(program), -1);
                            EndModal(box, IDYES);
                        });
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);
    bool endedWhenReturned = false;
    LogPointPressingTheLinkButton(L"report",
                                  [&](CWnd*) { endedWhenReturned = std::filesystem::exists(ended); });
    EXPECT_TRUE(messages.empty()) << DevicePath::WideToUtf8(messages.front());
    EXPECT_TRUE(endedWhenReturned) << "the link button returned before the program ended";
    std::ifstream in(viewed);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument, document);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Link Programs", program, -1)), 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A feature library from someone else names a program as a link's viewer: the link press asks
// once whether to start it; after No nothing runs (neither the program nor the type's own
// viewer), and a later press asks no more and runs nothing either.
TEST_F(HyperlinkRoad, OtherViewerProgramRefusedOnceRunsNothing)
{
    const std::filesystem::path ran = scratch / "ran", viewed = scratch / "viewed";
    const CString program = app->m_DataFolder + L"gift";
    app->WriteProfileString(L"Link Programs", program, nullptr);
    Script(HostPath(program), "touch '" + ran.string() + "'");
    UseLinkFeatureCodes("TXT", DevicePath::WideToUtf8(program.Str()));
    UseRecordingViewer(L".TXT", viewed);
    const std::string document = HostPath(app->m_DataFolder + L"Docs\\report.TXT");
    std::filesystem::create_directories(std::filesystem::path(document).parent_path());
    std::ofstream(document) << "report\n";
    int asked = 0;
    CTestDriver::OnText(
        L"Start this program?",
        [&](CWnd* box)
        {
            ++asked;
            EndModal(box, IDNO);
        },
        0);
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);
    // Pressed, and pressed again on the same form.
    LogPointPressingTheLinkButton(L"report",
                                  [](CWnd* form) { EXPECT_TRUE(CTestDriver::PressButton(form, kLinkButton)); });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages.empty()) << DevicePath::WideToUtf8(messages.front());
    EXPECT_FALSE(std::filesystem::exists(ran));
    EXPECT_FALSE(std::filesystem::exists(viewed));
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Link Programs", program, -1)), 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A link name is looked for in the data folder, in the link folder below the data folder, below
// the data folder's parent and below the root, and last at the root itself; without a link
// folder the places below the parent and the root are tried too.
TEST_F(HyperlinkRoad, LinkAtTheRootIsFoundWhenTheLinkFolderHasNoCopy)
{
    LinkOpensTheDocumentAt("Docs", L"\\report.TXT");
}

TEST_F(HyperlinkRoad, LinkWithoutAFolderIsFoundBesideTheDataFolder)
{
    ASSERT_NE(DataParent(), CString(L"\\")) << "the data folder lies below the root";
    LinkOpensTheDocumentAt("", DataParent() + L"report.TXT");
}

TEST_F(HyperlinkRoad, LinkWithoutAFolderIsFoundAtTheRoot)
{
    LinkOpensTheDocumentAt("", L"\\report.TXT");
}

// The link button on an empty value fills in the newest file of the link's type from the link
// folder beside the data folder, without opening anything; pressed again it opens that file.
TEST_F(HyperlinkRoad, LinkButtonOnAnEmptyValueFillsInTheNewestFileThenOpensIt)
{
    ASSERT_NE(DataParent(), CString(L"\\")) << "the data folder lies below the root";
    UseLinkFeatureCodes("TXT");
    const std::filesystem::path viewed = scratch / "viewed";
    UseRecordingViewer(L".TXT", viewed);
    const std::string older = HostPath(DataParent() + L"Docs\\older.TXT");
    const std::string newest = HostPath(DataParent() + L"Docs\\newest.TXT");
    const std::string otherType = HostPath(DataParent() + L"Docs\\latest.PDF");
    std::filesystem::create_directories(std::filesystem::path(older).parent_path());
    for (const std::string& file : {older, newest, otherType})
        std::ofstream(file) << "text\n";
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(older, now - std::chrono::hours(2));
    std::filesystem::last_write_time(newest, now - std::chrono::hours(1));
    std::filesystem::last_write_time(otherType, now);
    std::vector<std::wstring> messages;
    KeepMessageTexts(messages);

    CString filled;
    bool openedByBrowse = true;
    std::string argument;
    LogPointPressingTheLinkButton(L"",
                                  [&](CWnd* form)
                                  {
                                      filled = CTestDriver::GetText(form, kHyperlinkFirstFormControl);
                                      openedByBrowse = std::filesystem::exists(viewed);
                                      EXPECT_TRUE(CTestDriver::PressButton(form, kLinkButton));
                                      std::ifstream in(viewed);
                                      std::getline(in, argument);
                                  });
    EXPECT_EQ(filled, CString(L"newest"));
    EXPECT_FALSE(openedByBrowse) << "filling in the name opened the file";
    EXPECT_EQ(argument, newest);
    EXPECT_TRUE(messages.empty()) << DevicePath::WideToUtf8(messages.front());
    const CUdfAttributeRecord* value =
        app->GetActiveDoc()->m_Features.rbegin()->second->FindAttribute(L"Doc");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->m_strValue, CString(L"newest"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    for (const std::string& file : {older, newest, otherType})
        std::filesystem::remove(file);
}
