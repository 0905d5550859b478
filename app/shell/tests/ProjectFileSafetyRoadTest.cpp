// The project file through the program when something is wrong with it: a last record torn by a
// power cut is cut off and said once, and logging goes on in the same file; a project that does not
// read is left byte for byte as it was, whatever the answer to the recovery question; File > New
// asks before it replaces a project at the name the new file became; Un-Pack refuses to replace
// the project that is open, which logs on and reads back whole.
#include "PackBuilder.h"
#include "ShellTestUtil.h"

#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "res/ExportRes.h"
#include "res/FoundationRes.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::vector<unsigned char> Bytes(const CString& path)
{
    std::ifstream in(HostPath(path), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void Store(const CString& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(HostPath(path), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The program's message boxes: each text kept; a question whose text holds one of the words in
// yesTo answered Yes, any other question No, a notice OK.
struct Boxes
{
    std::vector<std::wstring> shown;
    std::vector<std::wstring> yesTo;
    void Answer()
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                auto* box = static_cast<CMessageBoxDlg*>(w);
                const std::wstring text = box->m_strText.GetString();
                shown.push_back(text);
                bool yes = false;
                for (const std::wstring& words : yesTo)
                    yes = yes || text.find(words) != std::wstring::npos;
                const UINT buttons = box->m_nFlags & 0x0F;
                if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
                    box->EndDialog(yes ? IDYES : IDNO);
                else
                    box->EndDialog(IDOK);
            },
            0);
    }
    int Count(const wchar_t* words) const
    {
        int n = 0;
        for (const std::wstring& t : shown)
            n += t.find(words) != std::wstring::npos;
        return n;
    }
};

class ProjectFileRoad : public ShellFixture
{
protected:
    // A new project of the data folder with a line of `points` points logged into it; the
    // program keeps it open.
    void StartWithLine(const CString& name, int points)
    {
        m_Boxes.Answer();
        ASSERT_NO_FATAL_FAILURE(StartFrame());
        ASSERT_TRUE(NewProject(name));
        COrvaFieldDoc* doc = app->GetActiveDoc();
        CLogFeature line = NewFeatureToLog(*doc, L"Line", UDF_KIND_LINE);
        for (int i = 0; i < points; ++i)
            ASSERT_TRUE(LogPointInto(*doc, line, 48.2 + 0.001 * i, 16.37 + 0.001 * i, 1000 + i));
        m_Line = line->GetId();
    }
    // Where the last point record of the open project begins.
    std::uint32_t LastPointAt() const
    {
        const CUdfFeatureRecord* line = app->GetActiveDoc()->FindFeature(m_Line);
        return line ? line->m_Points.GetTail()->m_nPosition : 0;
    }
    // Logs a new point feature into the open project.
    bool LogOneMore(unsigned time)
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        // A feature the project did not take is freed with its holder.
        CLogFeature tree = NewFeatureToLog(*doc, L"Tree", UDF_KIND_POINT);
        return LogPointInto(*doc, tree, 48.2015, 16.3715, time);
    }
    // Opens a project with File > Open's own road; the number of points it then holds.
    int OpenAndCount(const CString& path)
    {
        if (!app->OpenProjectFile(path))
            return -1;
        int points = 0;
        for (const auto& [id, feature] : app->GetActiveDoc()->m_Features)
            points += static_cast<int>(feature->m_Points.GetCount());
        return points;
    }

    Boxes m_Boxes;
    CFeatureId m_Line;
};
} // namespace

// The last record cut at each of its bytes, given garbage in its place, or left as zeros: each file
// opens with every whole record, says once that the incomplete last record was removed, is cut to
// its whole records, and the next point logged follows them in the same file.
TEST_F(ProjectFileRoad, ATornLastRecordIsCutOffSaidOnceAndLoggingGoesOnInTheSameFile)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLine(L"whole.udf", 3));
    const CString whole = app->GetActiveDoc()->m_UdfFile.m_strPath;
    const std::uint32_t lastStart = LastPointAt();
    ASSERT_TRUE(NewProject(L"other.udf"));
    const std::vector<unsigned char> bytes = Bytes(whole);
    ASSERT_GT(bytes.size(), lastStart + CUdfFile::kRecordHeaderSize);

    struct Case
    {
        std::string what;
        std::vector<unsigned char> file;
    };
    std::vector<Case> cases;
    for (size_t cut = lastStart + 1; cut < bytes.size(); ++cut)
        cases.push_back({"cut at " + std::to_string(cut),
                         std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<long>(cut))});
    for (const unsigned char fill : {0xA5, 0x00})
    {
        std::vector<unsigned char> garbage = bytes;
        std::fill(garbage.begin() + lastStart, garbage.end(), fill);
        cases.push_back({fill ? "garbage last record" : "zeros as the last record", garbage});
    }
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CString path = app->m_DataFolder + L"torn" + CString(std::to_wstring(n++).c_str()) + L".udf";
        Store(path, c.file);
        m_Boxes.shown.clear();
        ASSERT_EQ(OpenAndCount(path), 2) << "the two whole points";
        EXPECT_EQ(m_Boxes.Count(L"was incomplete"), 1);
        EXPECT_EQ(m_Boxes.Count(L"Unable to read") + m_Boxes.Count(L"Write Error"), 0);
        EXPECT_EQ(fs::file_size(HostPath(path)), lastStart) << "cut to its whole records";
        ASSERT_TRUE(LogOneMore(2000));
        EXPECT_GT(fs::file_size(HostPath(path)), lastStart) << "logged into the same file";
    }
    // Each file reads back whole: the two points and the one logged after the cut.
    ASSERT_TRUE(NewProject(L"other.udf"));
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE(i);
        m_Boxes.shown.clear();
        EXPECT_EQ(OpenAndCount(app->m_DataFolder + L"torn" + CString(std::to_wstring(i).c_str()) + L".udf"),
                  3);
        EXPECT_EQ(m_Boxes.Count(L"was incomplete"), 0);
    }
}

// A record spoiled in the middle: the open fails, and the original keeps every byte, whether the
// recovery is declined or made (the recovery writes only its copy).
TEST_F(ProjectFileRoad, AProjectThatFailsToOpenIsLeftByteForByteWithEitherAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLine(L"spoiled.udf", 4));
    const CString path = app->GetActiveDoc()->m_UdfFile.m_strPath;
    const CUdfFeatureRecord* line = app->GetActiveDoc()->FindFeature(m_Line);
    ASSERT_NE(line, nullptr);
    const std::uint64_t second = line->m_Points.GetAt(line->m_Points.FindIndex(1))->m_nPosition;
    ASSERT_TRUE(NewProject(L"other.udf"));
    std::vector<unsigned char> bytes = Bytes(path);
    // The length of the second point's record header becomes 0: the records after it cannot be
    // found.
    std::fill(bytes.begin() + second + 10, bytes.begin() + second + 14, 0);
    Store(path, bytes);
    const CString fix = app->m_DataFolder + L"spoiled_FIX.UDF";

    for (const bool recover : {false, true})
    {
        SCOPED_TRACE(recover ? "recovery made" : "recovery declined");
        ::DeleteFile(fix);
        m_Boxes.shown.clear();
        m_Boxes.yesTo =
            recover ? std::vector<std::wstring>{L"attempt recovery"} : std::vector<std::wstring>{};
        EXPECT_EQ(OpenAndCount(path), -1);
        EXPECT_EQ(m_Boxes.Count(L"Unable to read the file"), 1);
        EXPECT_EQ(m_Boxes.Count(L"attempt recovery"), 1);
        EXPECT_EQ(Bytes(path), bytes) << "the damaged original was written to";
        EXPECT_EQ(GetFileAttributes(fix) != INVALID_FILE_ATTRIBUTES, recover);
    }
    m_Boxes.yesTo.clear();
    EXPECT_EQ(OpenAndCount(fix), 1) << "the copy holds the point before the damage";
}

// File > New: the name chosen in the file dialog becomes another file, moved to the data folder or
// given the project extension. When a project is there, the program asks before it replaces it, as
// the file dialog does; No keeps the file's bytes and the project that was open, Yes replaces it.
TEST_F(ProjectFileRoad, FileNewOntoAnExistingProjectAsksBeforeItIsReplaced)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLine(L"same.udf", 3));
    const CString existing = app->GetActiveDoc()->m_UdfFile.m_strPath;
    ASSERT_TRUE(NewProject(L"open.udf"));
    const CString open = app->GetActiveDoc()->m_UdfFile.m_strPath;
    const std::vector<unsigned char> bytes = Bytes(existing);
    fs::create_directories(HostPath(L"\\") + "/elsewhere");

    const struct
    {
        const char* what;
        CString typed; // in the file dialog
        bool replace;
    } steps[] = {
        {"given the project's extension, No", app->m_DataFolder + L"same.txt", false},
        {"moved to the data folder, No", L"\\elsewhere\\same.udf", false},
        {"moved to the data folder, Yes", L"\\elsewhere\\same.udf", true},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [typed = step.typed](CWnd* w)
                              {
                                  CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                                  CTestDriver::PressButton(w, IDC_FILE_OK);
                                  CTestDriver::SetText(w, IDC_FILE_NAME, typed.Mid(1));
                                  CTestDriver::PressButton(w, IDC_FILE_OK);
                              });
        CTestDriver::OnDialog(IDD_SETTINGS, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
        m_Boxes.shown.clear();
        m_Boxes.yesTo = {L"not in the proper directory"};
        if (step.replace)
            m_Boxes.yesTo.push_back(L"already exists");
        app->OnFileNew();
        EXPECT_EQ(m_Boxes.Count(L"already exists. Overwrite it?"), 1);
        ASSERT_TRUE(app->IsProjectOpen());
        if (!step.replace)
        {
            EXPECT_EQ(Bytes(existing), bytes);
            EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath.CompareNoCase(open), 0)
                << "the project that was open stays open";
            continue;
        }
        EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath.CompareNoCase(existing), 0);
        EXPECT_LT(Bytes(existing).size(), bytes.size()) << "replaced by the new project";
    }
}

// Un-Pack of a pack that holds a project of the open project's name, answered Yes to everything:
// the open project is not replaced, which is said; it logs on and reads back whole.
TEST_F(ProjectFileRoad, UnpackOntoTheOpenProjectIsRefusedAndTheProjectLogsOn)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLine(L"site.udf", 2));
    const CString path = app->GetActiveDoc()->m_UdfFile.m_strPath;
    exptest::PackLayout layout;
    layout.entries.push_back({"P", L"site.udf", exptest::Bytes("another project"), 6});
    fs::create_directories(HostPath(L"\\") + "/packsrc");
    ASSERT_TRUE(exptest::WritePack(HostPath(L"\\packsrc") + "/site.xpk", layout));
    app->WriteProfileInt(L"Extract", L"Prmp", 2); // no question per file
    app->WriteProfileInt(L"Extract", L"Exst", 0); // existing files extracted too
    m_Boxes.shown.clear();
    m_Boxes.yesTo = {L"?"};
    CTestDriver::OnDialog(IDD_UNPACK_FILES,
                          [](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_UP_EXTRACT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    EXPECT_FALSE(app->OpenProjectFile(L"\\packsrc\\site.xpk"));
    EXPECT_EQ(m_Boxes.Count(L"open in this program"), 1);
    EXPECT_EQ(m_Boxes.Count(L"Extracted 0 of 1 files."), 1);

    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath.CompareNoCase(path), 0);
    ASSERT_TRUE(LogOneMore(3000));
    m_Boxes.yesTo.clear();
    ASSERT_TRUE(NewProject(L"other.udf"));
    m_Boxes.shown.clear();
    EXPECT_EQ(OpenAndCount(path), 3);
    EXPECT_EQ(m_Boxes.Count(L"Unable to read") + m_Boxes.Count(L"was incomplete"), 0);
}

// The redlining marks of a project are saved to their file when another project is opened; marks
// that cannot be saved there (a folder stands in the file's place) are said once, with the file.
TEST_F(ProjectFileRoad, RedliningMarksThatCannotBeSavedAreSaidWhenTheProjectCloses)
{
    ASSERT_NO_FATAL_FAILURE(StartWithLine(L"marked.udf", 2));
    CPolyline line;
    line.AddPoint(0, 0);
    line.AddPoint(10, 10);
    ASSERT_GE(app->m_RedlineLayer.AppendObject(line, 255, 2), 0);
    const CString red = app->m_RedlineLayer.GetRedliningPath();
    ASSERT_FALSE(red.IsEmpty());
    fs::remove_all(HostPath(red));
    fs::create_directories(fs::path(HostPath(red)) / "inside");
    m_Boxes.shown.clear();
    ASSERT_TRUE(NewProject(L"next.udf"));
    EXPECT_EQ(m_Boxes.Count(L"The redlining marks could not be saved"), 1);
    EXPECT_EQ(m_Boxes.Count(red.GetString()), 1);
    fs::remove_all(HostPath(red));
}
