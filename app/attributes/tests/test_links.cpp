// Data links to dBASE tables (key lookup, linked values, a moved table found again and every link
// re-pointed, the Record Info chooser) and hyperlinks (the places a link name is looked for,
// programs refused, viewer fallbacks, the newest file filled in).
#include "attributes/CDbfTable.h"
#include "attributes/DataLinks.h"
#include "attributes/Hyperlinks.h"
#include "attributes/RecordDialogs.h"

#include "DeviceFiles.h"

#include "project/CAttributeDef.h"
#include "res/AttributesRes.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include "core/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using attrtest::Fixture;
using attrtest::PutDeviceFile;

namespace
{
class LinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        DataLinkEnvironment().dataFolder = [] { return CString(L"\\Data"); };
        DataLinkEnvironment().programFolder = [] { return CString(L"\\Program"); };
    }
    void TearDown() override
    {
        for (const std::wstring& u : CTestDriver::Unanswered())
            ADD_FAILURE() << "unanswered: " << DevicePath::WideToUtf8(u);
        CTestDriver::Reset();
        DataLinkEnvironment() = CDataLinkEnvironment();
        HyperlinkEnvironment() = CHyperlinkEnvironment();
    }
    // Answers the next message box that shows the text with a button; records the texts.
    void Answer(const wchar_t* text, int button)
    {
        CString expected = text;
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [this, button, expected](CWnd* box)
                              {
                                  const CString t = static_cast<CMessageBoxDlg*>(box)->m_strText;
                                  messages.push_back(t);
                                  EXPECT_GE(t.Find(expected), 0)
                                      << "[" << DevicePath::WideToUtf8(t.Str()) << "] wanted ["
                                      << DevicePath::WideToUtf8(expected.Str()) << "]";
                                  CTestDriver::PressButton(box, button == IDYES  ? IDC_MSG_YES
                                                                : button == IDNO ? IDC_MSG_NO
                                                                                 : IDCANCEL);
                              });
    }
    std::vector<CString> messages;
};

CDataLink KeyLink(const wchar_t* path, bool partial, bool first)
{
    CDataLink link;
    link.SetMode(CDataLink::ModeKeyValue);
    link.SetDatabaseFile(path);
    link.SetFieldName(L"NAME");
    link.SetPartialMatch(partial);
    link.SetFirstMatch(first);
    return link;
}
} // namespace

TEST_F(LinkTest, KeyLookupAndLinkedValues)
{
    PutDeviceFile(L"\\Data\\trees.dbf", Fixture("trees.dbf"));
    CDataLink key = KeyLink(L"\\Data\\trees.dbf", true, true);
    CString value = L"untouched";
    EXPECT_FALSE(ReadLinkedValue(key, value, L"HEIGHT")) << "no lookup yet";
    EXPECT_EQ(value, CString(L"untouched"));
    CString typed = L"  birch";
    EXPECT_EQ(FindKeyRecord(key, typed), 1);
    EXPECT_EQ(typed, CString(L"Birch")) << "the key is completed to the value found";
    EXPECT_EQ(key.m_nFoundRecord, 2);
    ASSERT_TRUE(ReadLinkedValue(key, value, L"HEIGHT"));
    EXPECT_EQ(value, CString(L"   7"));
    EXPECT_FALSE(ReadLinkedValue(key, value, L"NOFIELD"));
    EXPECT_TRUE(value.IsEmpty());
    typed = L"elm"; // only a deleted record holds it
    EXPECT_EQ(FindKeyRecord(key, typed), 0);
    EXPECT_EQ(key.GetModeMark(), CString(L"* "));
    EXPECT_EQ(key.GetDescription(), CString(L"* trees.dbf:NAME"));
    CDataLink none;
    none.SetDatabaseFile(L"\\x.dbf");
    EXPECT_EQ(none.GetDescription(), CString(L"<None>"));
}

TEST_F(LinkTest, AMovedTableIsFoundInTheDataFolderAndEveryLinkFollows)
{
    PutDeviceFile(L"\\Data\\trees.dbf", Fixture("trees.dbf"));
    CDataLink key = KeyLink(L"\\Old\\trees.dbf", true, true);
    CDataLink other = KeyLink(L"\\Elsewhere\\TREES.DBF", false, true);
    CDataLink unrelated = KeyLink(L"\\Old\\wells.dbf", false, true);
    // The data folder is given without a separator: the file name is joined with one.
    Answer(L"But did find a file with field NAME", IDYES);
    Answer(L"All data-links have been updated", IDOK);
    CString typed = L"pine";
    EXPECT_EQ(FindKeyRecord(key, typed), 1);
    EXPECT_EQ(typed, CString(L"PINE-22"));
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(key.GetDatabaseFile(), CString(L"\\Data\\trees.dbf"));
    EXPECT_EQ(other.GetDatabaseFile(), CString(L"\\Data\\trees.dbf"))
        << "same file name, any folder, any case";
    EXPECT_EQ(unrelated.GetDatabaseFile(), CString(L"\\Old\\wells.dbf"));

    // Refusing the table found and the manual choice: the lookup reports nothing.
    CDataLink lost = KeyLink(L"\\Gone\\trees.dbf", true, true);
    Answer(L"But did find a file", IDNO);
    Answer(L"Do you want to specify the file manually?", IDNO);
    Answer(L"Can't open data file:", IDOK);
    typed = L"oak";
    EXPECT_EQ(FindKeyRecord(lost, typed), 0);
    EXPECT_EQ(lost.GetDatabaseFile(), CString(L"\\Gone\\trees.dbf"));
}

TEST_F(LinkTest, RecordInfoPagesThroughTheMatchesAndReturnsTheOneShown)
{
    PutDeviceFile(L"\\Data\\trees.dbf", Fixture("trees.dbf"));
    CDataLink key = KeyLink(L"\\Data\\trees.dbf", true, false);
    CString status1, status2, name2;
    bool previousAtStart = true, nextAtEnd = true;
    CTestDriver::OnDialog(IDD_RECORD_INFO,
                          [&](CWnd* dlg)
                          {
                              auto* info = static_cast<CRecordInfoDlg*>(dlg);
                              status1 = CTestDriver::GetText(dlg, IDC_RECORD_STATUS);
                              previousAtStart = info->m_Previous.IsWindowEnabled();
                              CTestDriver::PressButton(dlg, IDC_RECORD_NEXT);
                              CTestDriver::DispatchPending();
                              name2 = info->m_List.GetItemText(0, 1);
                              CTestDriver::PressButton(dlg, IDC_RECORD_NEXT);
                              CTestDriver::DispatchPending();
                              status2 = CTestDriver::GetText(dlg, IDC_RECORD_STATUS);
                              nextAtEnd = info->m_Next.IsWindowEnabled();
                              info->EndDialog(IDOK);
                          });
    CString typed = L"oak";
    EXPECT_EQ(FindKeyRecord(key, typed), 1);
    EXPECT_EQ(status1, CString(L"Record # 1."));
    EXPECT_FALSE(previousAtStart);
    EXPECT_EQ(name2, CString(L"OAK-2       "));
    EXPECT_EQ(status2, CString(L"No more records."));
    EXPECT_FALSE(nextAtEnd);
    EXPECT_EQ(key.m_nFoundRecord, 6);
    EXPECT_EQ(typed, CString(L"OAK-2"));
    // A cancelled choice reports -1 and no record.
    CTestDriver::OnDialog(IDD_RECORD_INFO,
                          [](CWnd* dlg) { static_cast<CDialog*>(dlg)->EndDialog(IDCANCEL); });
    typed = L"oak";
    EXPECT_EQ(FindKeyRecord(key, typed), -1);
    EXPECT_EQ(key.m_nFoundRecord, 0);
    typed = L"zzz";
    EXPECT_EQ(FindKeyRecord(key, typed), 0) << "nothing matches: no dialog";
}

namespace
{
struct Opened
{
    std::vector<CString> shell, programs, images;
};

void RecordViewers(Opened& opened, bool shellOk, bool imageOk)
{
    CHyperlinkEnvironment& env = HyperlinkEnvironment();
    env.dataFolder = [] { return CString(L"\\ORVA\\Data\\"); };
    env.openWithShell = [&opened, shellOk](const CString& p)
    {
        opened.shell.push_back(p);
        return shellOk;
    };
    env.runProgram = [&opened](const CString& program, const CString& p)
    {
        opened.programs.push_back(program + L"|" + p);
        return true;
    };
    env.isImageExtension = [](const CString& ext) { return ext.CompareNoCase(L"jpg") == 0; };
    env.showImage = [&opened, imageOk](const CString& p)
    {
        opened.images.push_back(p);
        return imageOk;
    };
}

CHyperlinkSettings Photos()
{
    CHyperlinkSettings s;
    s.SetLinkState(CHyperlinkSettings::StateOn);
    s.SetFolder(L"Photos");
    s.SetFileType(L"JPG");
    return s;
}
} // namespace

// The five places a link name is looked for, in order: the data folder, the link folder below
// it, below the data folder's parent, below the root, and the root itself. With no link folder
// the candidates hold a doubled or leading backslash, which the file checks read as one.
TEST_F(LinkTest, HyperlinkResolutionTriesEveryCandidateInOrder)
{
    Opened opened;
    RecordViewers(opened, true, true);
    struct Case
    {
        const wchar_t* folder;
        const wchar_t* type;
        const wchar_t* name;
        std::vector<const wchar_t*> files;
        const wchar_t* expected; // nullptr: not found
    };
    const Case cases[] = {
        {L"Photos", L"JPG", L"P17", {L"\\ORVA\\Data\\P17.JPG"}, L"\\ORVA\\Data\\P17.JPG"},
        {L"Photos", L"JPG", L"P17", {L"\\ORVA\\Data\\Photos\\P17.JPG"}, L"\\ORVA\\Data\\Photos\\P17.JPG"},
        {L"Photos", L"JPG", L"P17", {L"\\ORVA\\Photos\\P17.JPG"}, L"\\ORVA\\Photos\\P17.JPG"},
        {L"Photos", L"JPG", L"P17", {L"\\Photos\\P17.JPG"}, L"\\Photos\\P17.JPG"},
        {L"Photos", L"JPG", L"P17", {L"\\P17.JPG"}, L"\\P17.JPG"},
        {L"Photos", L"JPG", L"P17", {L"\\P17", L"\\P17.JPG"}, L"\\P17"},
        // A same-named file in the data folder hides the one in the link folder.
        {L"Photos",
         L"JPG",
         L"P17",
         {L"\\ORVA\\Photos\\P17.JPG", L"\\ORVA\\Data\\P17.JPG"},
         L"\\ORVA\\Data\\P17.JPG"},
        {L"Photos",
         L"JPG",
         L"P17",
         {L"\\Photos\\P17.JPG", L"\\ORVA\\Photos\\P17.JPG"},
         L"\\ORVA\\Photos\\P17.JPG"},
        // No link folder.
        {L"", L"JPG", L"P17", {L"\\ORVA\\Data\\P17.JPG"}, L"\\ORVA\\Data\\P17.JPG"},
        {L"", L"JPG", L"P17", {L"\\ORVA\\P17.JPG"}, L"\\ORVA\\\\P17.JPG"},
        {L"", L"JPG", L"P17", {L"\\P17.JPG"}, L"\\\\P17.JPG"},
        {L"", L"", L"notes.txt", {L"\\notes.txt"}, L"\\\\notes.txt"},
        // A name with an extension never gets the file type; without a file type only the exact
        // names are tried.
        {L"Photos", L"JPG", L"P17.png", {L"\\ORVA\\Data\\P17.png.JPG", L"\\P17.JPG"}, nullptr},
        {L"Photos", L"", L"P17", {L"\\ORVA\\Data\\P17.JPG", L"\\P17.JPG"}, nullptr},
        // A folder of the name is no file.
        {L"Photos", L"JPG", L"P17", {L"\\ORVA\\Data\\P17\\x", L"\\ORVA\\Data\\P17.JPG\\x"}, nullptr},
        // Names that climb out of the device are refused, whichever candidate they are tried in.
        {L"Photos", L"", L"..\\..\\secret.txt", {L"\\secret.txt"}, nullptr},
        {L"Photos", L"", L"../secret.txt", {L"\\ORVA\\secret.txt"}, nullptr},
    };
    for (const Case& c : cases)
    {
        for (const wchar_t* top :
             {L"\\ORVA", L"\\Photos", L"\\P17", L"\\P17.JPG", L"\\notes.txt", L"\\secret.txt"})
            std::filesystem::remove_all(attrtest::HostPath(top));
        for (const wchar_t* file : c.files)
            PutDeviceFile(file, "x");
        CHyperlinkSettings s = Photos();
        s.SetFolder(c.folder);
        s.SetFileType(c.type);
        CString path;
        const std::string what =
            DevicePath::WideToUtf8(std::wstring(c.folder) + L" | " + c.name + L" | " + c.files.front());
        if (!c.expected)
        {
            EXPECT_FALSE(ResolveHyperlink(s, c.name, path))
                << what << " -> " << DevicePath::WideToUtf8(path.Str());
            continue;
        }
        ASSERT_TRUE(ResolveHyperlink(s, c.name, path)) << what;
        EXPECT_EQ(path, CString(c.expected)) << what;
    }

    // The opener is handed the path with its doubled backslashes collapsed.
    for (const wchar_t* top :
         {L"\\ORVA", L"\\Photos", L"\\P17", L"\\P17.JPG", L"\\notes.txt", L"\\secret.txt"})
        std::filesystem::remove_all(attrtest::HostPath(top));
    PutDeviceFile(L"\\ORVA\\P17.JPG", "x");
    CHyperlinkSettings noFolder = Photos();
    noFolder.SetFolder(L"");
    CString link = L"P17";
    EXPECT_TRUE(OpenHyperlink(noFolder, link, false));
    ASSERT_EQ(opened.shell.size(), 1u);
    EXPECT_EQ(opened.shell[0], CString(L"\\ORVA\\P17.JPG"));
    EXPECT_EQ(link, CString(L"P17")) << "the link is changed only by browsing";

    Answer(L"Did not find link file:\n   \"..\\..\\secret.txt\"", IDOK);
    link = L"..\\..\\secret.txt";
    EXPECT_FALSE(OpenHyperlink(noFolder, link, false));
    EXPECT_EQ(opened.shell.size(), 1u);
    std::filesystem::remove_all(attrtest::HostPath(L"\\ORVA"));
}

TEST_F(LinkTest, HyperlinkViewersProgramsAndBrowse)
{
    Opened opened;
    RecordViewers(opened, true, false);
    PutDeviceFile(L"\\ORVA\\Data\\tool.exe", "MZ");
    PutDeviceFile(L"\\ORVA\\Data\\plan.pdf", "pdf");
    PutDeviceFile(L"\\ORVA\\Data\\P1.JPG", "jpeg");
    CHyperlinkSettings s = Photos();

    // A program as the link target is refused, and the worker is told why.
    Answer(L"The link file is a program and is not opened:\n\\ORVA\\Data\\tool.exe", IDOK);
    CString link = L"tool.exe";
    EXPECT_FALSE(OpenHyperlink(s, link, false));
    EXPECT_TRUE(opened.shell.empty() && opened.programs.empty());

    // Internal viewer: an image that cannot be read falls back to the default program.
    s.SetViewer(CHyperlinkSettings::ViewerInternal);
    link = L"P1";
    EXPECT_TRUE(OpenHyperlink(s, link, false));
    ASSERT_EQ(opened.images.size(), 1u);
    ASSERT_EQ(opened.shell.size(), 1u);
    EXPECT_EQ(opened.shell[0], CString(L"\\ORVA\\Data\\P1.JPG"));

    // The "Other" viewer is started, once the user agreed to that program, with the file where the
    // host has it, which is what a program of the host can open.
    s.SetViewer(CHyperlinkSettings::ViewerOther);
    s.SetOtherProgram(L"\\Programs\\viewer");
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(L"Link Programs", L"\\Programs\\viewer", nullptr);
    Answer(L"\\Programs\\viewer\nStart this program?", IDYES);
    link = L"plan.pdf";
    EXPECT_TRUE(OpenHyperlink(s, link, false));
    ASSERT_EQ(opened.programs.size(), 1u);
    const std::string host = attrtest::HostPath(L"\\ORVA\\Data\\plan.pdf").string();
    EXPECT_EQ(opened.programs[0],
              CString(L"\\Programs\\viewer|") + CString(DevicePath::Utf8ToWide(host).c_str()));
    EXPECT_EQ(opened.shell.size(), 1u) << "the default program is not tried after the other one";

    // Browse on an empty value fills in the newest file of the type from the link folder.
    PutDeviceFile(L"\\ORVA\\Photos\\old.jpg", "a");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    PutDeviceFile(L"\\ORVA\\Photos\\new.jpg", "b");
    std::filesystem::last_write_time(attrtest::HostPath(L"\\ORVA\\Photos\\old.jpg"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    link.Empty();
    const size_t before = opened.shell.size();
    EXPECT_TRUE(OpenHyperlink(s, link, true));
    EXPECT_EQ(link, CString(L"new"));
    EXPECT_EQ(opened.shell.size(), before) << "browsing opens nothing";
    link.Empty();
    EXPECT_FALSE(OpenHyperlink(s, link, false));
}

// The default program opens a link as a document by its type, never by running the file: a
// script named P17.jpg with its execute bits set (as every file on a card mounted FAT has them)
// is shown by the program registered for .jpg and does not run.
TEST_F(LinkTest, AnExecutableLinkedAsAPictureIsOpenedNotRun)
{
    char dir[] = "/tmp/orva_links_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::filesystem::path scratch = dir;
    const std::filesystem::path ran = scratch / "ran", viewed = scratch / "viewed",
                                viewer = scratch / "viewer";
    auto script = [](const std::filesystem::path& file, const std::string& body)
    {
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms(0755));
    };
    script(viewer, "printf '%s' \"$1\" > '" + viewed.string() + "'");
    PutDeviceFile(L"\\ORVA\\Data\\P17.jpg", "");
    script(attrtest::HostPath(L"\\ORVA\\Data\\P17.jpg"), "touch '" + ran.string() + "'");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Orva\\Open With", 0, nullptr, 0, 0, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    const std::wstring program = viewer.wstring();
    RegSetValueEx(key, L".jpg", 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                  static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t)));
    HyperlinkEnvironment().dataFolder = [] { return CString(L"\\ORVA\\Data\\"); };

    CString link = L"P17";
    EXPECT_TRUE(OpenHyperlink(Photos(), link, false));
    RegDeleteValue(key, L".jpg");
    RegCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(ran)) << "the linked file was run";
    std::ifstream in(viewed);
    std::string argument;
    std::getline(in, argument);
    EXPECT_EQ(argument, attrtest::HostPath(L"\\ORVA\\Data\\P17.jpg").string());
    std::filesystem::remove_all(scratch);
}
