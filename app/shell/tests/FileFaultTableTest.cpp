// Every operation that writes a user's file, run through the program with each of its file
// operations failing in turn (the file layer's switch for tests): the write, flush, change of
// length or rename chosen fails once, as a card that is pulled or full would. For each operation
// and each N up to the number of file operations it makes, the failure is told once (in a message
// box, or in the result its caller or script gets), and the files read back either as they were
// before the operation or as the operation leaves them when nothing fails, never in between: no
// record twice, none missing, no attribute paired with another shape. GDAL's ogrinfo reads every
// shapefile case as before or after.
#include "ScriptRoad.h"
#include "TestPaths.h"
#include "VertexSelection.h"

#include "basemap/CBasemap.h"
#include "basemap/CMifExporter.h"
#include "basemapui/CTheme.h"
#include "core/FileFaults.h"
#include "export/CExporter.h"
#include "export/CFileExportDlg.h"
#include "export/CPackFile.h"
#include "res/AttributesRes.h"
#include "res/ExportRes.h"
#include "foundation/CIniFile.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "logging/CLoggedDataDlgs.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "mapcontrol/CSavedViews.h"
#include "mapcontrol/MapApp.h"
#include "maptools/GridRulesFile.h"
#include "maptools/PointTextWriter.h"
#include "project/CFeatureChange.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "res/FoundationRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/ShellRes.h"
#include "shape/CDbf.h"
#include "shape/CShapefileObject.h"
#include "shell/ExportWiring.h"
#include "shell/PostProcessing.h"
#include "PackBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using scriptroad::Note;
using scriptroad::Notes;

namespace
{
std::string ReadWhole(const fs::path& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutBytes(const fs::path& host, const std::string& bytes)
{
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

// Removes the files of a set (the library names them with upper-case extensions).
void RemoveFiles(const fs::path& any, const std::vector<std::string>& extensions)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(any.parent_path(), ec))
    {
        const fs::path& p = entry.path();
        std::string ext = p.extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (p.stem() == any.stem() && ext.size() > 1 &&
            std::find(extensions.begin(), extensions.end(), ext.substr(1)) != extensions.end())
            fs::remove(p, ec);
    }
}

// How an operation tells its failure.
enum class Told
{
    Box,          // one message box of the program
    Result,       // its result (the caller's or the script's) with its reason, and no box
    BoxAndResult, // one box for the user and the result for the script that asked
};

// One file of an operation, and how it is compared.
enum class Kind
{
    Bytes,     // byte for byte
    Project,   // as the project's reader reads it
    Shapefile, // as GDAL's ogrinfo lists the set (geometry and attributes, record by record)
    Table,     // as ogrinfo lists the dBASE table
};

struct Watched
{
    CString device;
    Kind kind;
};

class FileFaultTable : public scriptroad::ScriptRoad
{
protected:
    void SetUp() override
    {
        scriptroad::ScriptRoad::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartWithProject(L"table.udf"));
        folder = app->m_DataFolder + L"faults\\";
        fs::create_directories(HostPath(folder));
        // The program's boxes are kept and answered by the script road's handler (OK, or Yes to a
        // question that names one of yesTo).
    }

    // The state of a watched file: its bytes, or what the project's reader reads, or the bytes of
    // the three files of a set with ogrinfo's listing.
    std::string State(const Watched& w) const
    {
        const fs::path host = HostPath(w.device);
        switch (w.kind)
        {
        case Kind::Project:
            return ProjectContent(host);
        case Kind::Shapefile:
        case Kind::Table:
            return OgrInfoListing(host.string());
        default:
            return fs::exists(host) ? ReadWhole(host) : std::string("<none>");
        }
    }

    // Runs the operation once without a failure (its number of file operations, and the files
    // as it leaves them), then once for each N up to that number with the Nth failing.
    // `reopen`, when given, opens the files again as the program does after a failure (the next
    // open, which repairs a file whose way back failed): the table then also runs the operation
    // with the card filling up part way (the volume full after 0, half and all but one of the bytes
    // it grows the files by) and with the card pulled at each of its operations (that one and every
    // one after it fail, the way back too). A card pulled may leave a file neither as before nor
    // as after only when the failure said it could not be put back; the next open then finds it
    // as before or as after.
    void RunTable(const std::string& name, Told told, const std::vector<Watched>& files,
                  const std::function<void()>& prepare, const std::function<bool()>& operation,
                  const std::function<void()>& reopen = {})
    {
        reason.Empty();
        SCOPED_TRACE(name);
        const fs::path where = HostPath(folder);
        // Files of the fixture folder are counted in that folder; a file of the data folder (the
        // project, the way-point file) alone.
        auto armAt = [&]
        {
            const std::string file = HostPath(files.front().device);
            return file.rfind(where.string(), 0) == 0 ? where.string() : file;
        };

        prepare();
        std::vector<std::string> before, after;
        for (const Watched& w : files)
            before.push_back(State(w));
        unsigned operations = 0;
        std::uint64_t grown = 0;
        {
            FileFaults::Scope armed(armAt());
            ASSERT_TRUE(operation()) << "the operation fails without a failure of the file";
            operations = FileFaults::Counted().Total();
            grown = FileFaults::Counted().grown;
        }
        for (const Watched& w : files)
            after.push_back(State(w));
        ASSERT_GT(operations, 0u) << "the operation made no file operation";
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_NE(before[i], after[i]) << "the operation changed nothing in " << Narrow(files[i].device);

        enum class Fault
        {
            Nth,     // the nth operation fails once
            Full,    // the volume is full after n bytes
            CardOut, // the nth operation and every one after it fail
        };
        std::vector<std::pair<Fault, std::uint64_t>> faults;
        for (unsigned n = 1; n <= operations; ++n)
            faults.emplace_back(Fault::Nth, n);
        if (reopen)
        {
            std::vector<std::uint64_t> rooms = {0, grown / 2, grown > 0 ? grown - 1 : 0};
            std::sort(rooms.begin(), rooms.end());
            rooms.erase(std::unique(rooms.begin(), rooms.end()), rooms.end());
            for (std::uint64_t room : rooms)
                if (room < grown)
                    faults.emplace_back(Fault::Full, room);
            for (unsigned n = 1; n <= operations; ++n)
                faults.emplace_back(Fault::CardOut, n);
        }
        // The box that says a way back failed is kept with its text (the program's other boxes of
        // the file are counted by their captions).
        if (reopen && !putBackHandler)
        {
            putBackHandler = true;
            CTestDriver::OnText(
                L"could not be put back; it may need repair",
                [this](CWnd* w)
                {
                    messages.push_back(L"could not be put back; it may need repair");
                    CTestDriver::PressButton(w, IDOK);
                },
                0);
        }
        for (const auto& [fault, n] : faults)
        {
            SCOPED_TRACE((fault == Fault::Nth    ? "operation "
                          : fault == Fault::Full ? "volume full after "
                                                 : "card pulled at ") +
                         std::to_string(n));
            prepare();
            messages.clear();
            reason.Empty();
            // Boxes the program showed that no handler here answers (its "Write Error" box among
            // them) are closed by the test driver and counted too.
            const size_t unanswered = CTestDriver::Unanswered().size();
            bool result = false;
            unsigned failed = 0;
            {
                FileFaults::Scope armed(armAt());
                if (fault == Fault::Nth)
                    FileFaults::FailNth(FileFaults::Op::Any, static_cast<unsigned>(n));
                else if (fault == Fault::Full)
                    FileFaults::VolumeFullAfter(n);
                else
                    FileFaults::FailFrom(FileFaults::Op::Any, static_cast<unsigned>(n));
                result = operation();
                failed = FileFaults::Counted().failed;
            }
            CTestDriver::DispatchPending();
            std::vector<std::wstring> boxes;
            for (const CString& text : messages)
                boxes.emplace_back(text.GetString());
            const std::vector<std::wstring> closed = CTestDriver::Unanswered();
            for (size_t i = unanswered; i < closed.size(); ++i)
                boxes.push_back(closed[i]);
            ++cases;
            ++report[name + (fault == Fault::Nth    ? ""
                             : fault == Fault::Full ? " (card full)"
                                                    : " (card pulled)")];
            if (fault == Fault::Nth)
                EXPECT_EQ(failed, 1u);
            else
                EXPECT_GE(failed, 1u);
            bool putBackSaid = reason.Find(L"could not be put back") >= 0;
            for (const std::wstring& text : boxes)
                putBackSaid = putBackSaid ||
                              text.find(L"could not be put back; it may need repair") != std::wstring::npos;
            if (told != Told::Result)
            {
                std::string said;
                for (const std::wstring& text : boxes)
                    said += "\n  " + Narrow(text.c_str());
                EXPECT_EQ(boxes.size(), 1u) << "told " << boxes.size() << " times:" << said;
            }
            if (told != Told::Box)
                EXPECT_FALSE(result) << "the caller is not told";
            if (told == Told::Result)
            {
                EXPECT_TRUE(boxes.empty()) << Narrow(boxes.front().c_str());
                EXPECT_FALSE(reason.IsEmpty()) << "the caller is told no reason";
            }
            for (size_t i = 0; i < files.size(); ++i)
            {
                const std::string now = State(files[i]);
                EXPECT_TRUE(now == before[i] || now == after[i] || (fault == Fault::CardOut && putBackSaid))
                    << Narrow(files[i].device) << " is neither as before nor as after:\n"
                    << now;
            }
            if (reopen && fault != Fault::Nth)
            {
                // The card is back: the next open finds every file as before or as after.
                reopen();
                for (size_t i = 0; i < files.size(); ++i)
                {
                    const std::string now = State(files[i]);
                    EXPECT_TRUE(now == before[i] || now == after[i])
                        << Narrow(files[i].device) << " is neither as before nor as after at the next open:\n"
                        << now;
                }
            }
        }
    }

    static std::string Narrow(const CString& s) { return DevicePath::WideToUtf8(s.GetString()); }
    static std::string Narrow(const wchar_t* s) { return DevicePath::WideToUtf8(s); }

    CString folder;
    // Why an operation told by its result failed, as its caller learns it.
    CString reason;
    bool putBackHandler = false;
    // The cases run of each operation (and of its card rows).
    std::map<std::string, unsigned> report;
    int cases = 0;
};

// A polygon set of three squares with a name and a number each, made by the library.
void MakeSquares(const CString& path)
{
    CDbfFieldDescriptorEx name, idx;
    name.m_strName = L"NAME";
    name.m_nType = DBF_FIELD_CHARACTER;
    name.m_nLength = 8;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&name, &idx};
    CShapefileObject set;
    ASSERT_TRUE(set.Create(path, SHAPE_POLYGON, fields, 2));
    for (int i = 0; i < 3; ++i)
    {
        CPolyline ring;
        const double x = 100.0 * i;
        for (const auto& [dx, dy] :
             std::vector<std::pair<double, double>>{{0, 0}, {0, 50}, {50, 50}, {50, 0}, {0, 0}})
            ring.AddPoint(x + dx, dy);
        CStringArray values;
        values.Add(CString(L"sq") + CString(std::to_wstring(i).c_str()));
        values.Add(CString(std::to_wstring(i).c_str()));
        ASSERT_TRUE(set.AppendElementWithRecord(CShapeCoordRecord(ring, true), &values));
    }
    set.Close();
}
} // namespace

TEST_F(FileFaultTable, EveryOperationThatWritesAUsersFileIsToldOnceAndLeavesItAsBeforeOrAsAfter)
{
    // ---- the project and its document ----------------------------------------------------------
    // A project with a line of four points and a tree, as its file holds it closed.
    COrvaFieldDoc* doc = app->GetActiveDoc();
    CLogFeature line = NewFeatureToLog(*doc, L"Line", UDF_KIND_LINE);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(LogPointInto(*doc, line, 47.6 + 0.001 * i, -122.33 + 0.002 * i, 1000 + i));
    ASSERT_TRUE(doc->EndFeature(line.Get()));
    CLogFeature tree = NewFeatureToLog(*doc, L"Tree", UDF_KIND_POINT);
    ASSERT_TRUE(LogPointInto(*doc, tree, 47.61, -122.31, 2000));
    // A fence whose length the program keeps: its automatic values are rewritten when a point of
    // it moves.
    CLogFeature fence = NewFeatureToLog(*doc, L"Fence", UDF_KIND_LINE);
    for (const wchar_t* name : {L"FeatLngth", L"FeatCumHeight", L"Feat3DLngth"})
    {
        auto* value = new CUdfAttributeRecord;
        value->m_strName = name;
        value->m_nValueKind = UDF_VALUE_NUMBER;
        fence->m_Attributes.AddTail(value);
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(LogPointInto(*doc, fence, 47.605 + 0.0005 * i, -122.335, 1100 + i));
    ASSERT_TRUE(doc->EndFeature(fence.Get()));
    // Two zones side by side that overlap by a strip (about 45 m square each), to be merged.
    LibraryTypes library;
    library.Add(L"Zone", UDF_KIND_AREA);
    std::uint32_t zoneIds[2] = {};
    for (int z = 0; z < 2; ++z)
    {
        CLogFeature zone = NewFeatureToLog(*doc, L"Zone", UDF_KIND_AREA);
        const double west = -122.3200 + 0.0003 * z, east = west + 0.0006;
        for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{
                 {47.6000, west}, {47.6000, east}, {47.6004, east}, {47.6004, west}})
            ASSERT_TRUE(LogPointInto(*doc, zone, lat, lon, 1200 + z));
        ASSERT_TRUE(doc->EndFeature(zone.Get()));
        zoneIds[z] = zone->GetId().Value();
    }
    const std::uint32_t lineId = line->GetId().Value(), treeId = tree->GetId().Value();
    const std::uint32_t fenceId = fence->GetId().Value();
    const CString base = doc->m_UdfFile.m_strPath;
    ASSERT_TRUE(NewProject(L"other.udf"));
    const std::string baseBytes = ReadWhole(HostPath(base));
    const CString project = app->m_DataFolder + L"case.udf";
    const Watched projectFile{project, Kind::Project};
    CUdfOwner<CUdfFeatureRecord> deletedTree;
    // Each project case starts from the same file, opened by the program.
    auto open = [&]
    {
        ASSERT_TRUE(NewProject(L"other.udf"));
        PutBytes(HostPath(project), baseBytes);
        ASSERT_TRUE(app->OpenProjectFile(project));
        doc = app->GetActiveDoc();
        ASSERT_NE(doc->FindFeature(CFeatureId(lineId)), nullptr);
    };
    // The program opens the project again once the card is back (the next open repairs a file
    // whose way back failed).
    auto reopen = [&]
    {
        ASSERT_TRUE(NewProject(L"other.udf"));
        ASSERT_TRUE(app->OpenProjectFile(project));
        doc = app->GetActiveDoc();
    };
    auto pointAt = [&](int i)
    {
        const CUdfFeatureRecord* f = doc->FindFeature(CFeatureId(lineId));
        return f->m_Points.GetAt(f->m_Points.FindIndex(i));
    };
    auto pointsOfLine = [&] { return doc->FindFeature(CFeatureId(lineId))->m_Points.GetCount(); };
    RunTable(
        "log a point", Told::Box, {projectFile}, open,
        [&]
        {
            // A feature the project did not take is freed with its holder.
            CLogFeature more = NewFeatureToLog(*doc, L"Tree", UDF_KIND_POINT);
            return LogPointInto(*doc, more, 47.62, -122.32, 3000);
        },
        reopen);
    RunTable(
        "delete a point", Told::Box, {projectFile}, open,
        [&] { return doc->DeletePoint(pointAt(1)) != FALSE; }, reopen);
    RunTable(
        "delete a feature", Told::Box, {projectFile}, open,
        [&] { return doc->DeleteFeature(doc->FindFeature(CFeatureId(lineId))) != FALSE; }, reopen);
    // Both ways of moving a point in its line: towards the start, towards the end, to the end.
    RunTable(
        "move a point towards the start", Told::Box, {projectFile}, open,
        [&] { return doc->MovePoint(pointAt(3), pointAt(0)) != FALSE; }, reopen);
    RunTable(
        "move a point towards the end", Told::Box, {projectFile}, open,
        [&] { return doc->MovePoint(pointAt(0), pointAt(2)) != FALSE; }, reopen);
    RunTable(
        "move a point to the end", Told::Box, {projectFile}, open,
        [&] { return doc->MovePoint(pointAt(1), nullptr) != FALSE; }, reopen);
    RunTable(
        "reverse a line", Told::Box, {projectFile}, open,
        [&] { return doc->ReverseFeature(doc->FindFeature(CFeatureId(lineId))) != FALSE; }, reopen);
    RunTable(
        "split a line", Told::Box, {projectFile}, open,
        [&] { return doc->SplitFeature(pointAt(1), pointAt(3)) != FALSE; }, reopen);
    // The map's edits of the line, made with the Feature Editing stylus as the user makes them.
    auto map = [&] { return View()->GetMap(); };
    RunTable(
        "insert a vertex", Told::Box, {projectFile}, open,
        [&]
        {
            const auto count = pointsOfLine();
            TapVertexWithEditingStylus(*map(), doc->FindFeature(CFeatureId(lineId)), pointAt(2));
            map()->SendMessage(WM_COMMAND, 33124, 0); // Edit > Insert Vertex
            CTestDriver::DispatchPending();
            return pointsOfLine() == count + 1;
        },
        reopen);
    RunTable(
        "delete selected points", Told::Box, {projectFile}, open,
        [&]
        {
            for (int i : {0, 2})
                map()->AddDeletePoint(CGeoPosition::FromPointRecord(pointAt(i)));
            doc->DeleteSelectedPoints(map());
            return pointsOfLine() == 2;
        },
        reopen);
    // A drag of the line's third vertex moves the whole line.
    auto dragLine = [&]
    {
        app->m_EditMovesVertex = false;
        const CPoint press =
            TapVertexWithEditingStylus(*map(), doc->FindFeature(CFeatureId(lineId)), pointAt(2));
        CTestDriver::StylusDown(map(), press);
        for (int i = 1; i <= 5; ++i)
            CTestDriver::StylusMove(map(), CPoint(press.x + 5 * i, press.y + 3 * i));
        CTestDriver::StylusUp(map(), CPoint(press.x + 25, press.y + 15));
        CTestDriver::DispatchPending();
    };
    RunTable(
        "move a feature", Told::Box, {projectFile}, open,
        [&]
        {
            const double lat = pointAt(0)->m_dLatitude;
            dragLine();
            return pointAt(0)->m_dLatitude != lat && doc->m_Undo.m_nKind == UNDO_MOVE_FEATURE;
        },
        reopen);
    RunTable(
        "undo a feature move", Told::Box, {projectFile},
        [&]
        {
            open();
            dragLine();
            ASSERT_EQ(doc->m_Undo.m_nKind, static_cast<std::uint32_t>(UNDO_MOVE_FEATURE));
        },
        [&]
        {
            if (!map()->GetSelection())
                TapVertexWithEditingStylus(*map(), doc->FindFeature(CFeatureId(lineId)), pointAt(2));
            map()->SendMessage(WM_COMMAND, 33137, 0); // Edit > Undo
            CTestDriver::DispatchPending();
            return doc->m_Undo.m_nKind == UNDO_NONE;
        },
        reopen);
    RunTable(
        "restore a deleted feature", Told::Box, {projectFile},
        [&]
        {
            open();
            deletedTree = MakeUdfRecord<CUdfFeatureRecord>(*doc->FindFeature(CFeatureId(treeId)));
            // The case starts from the file with the tree deleted.
            ASSERT_TRUE(doc->DeleteFeature(doc->FindFeature(CFeatureId(treeId))));
        },
        [&] { return doc->RestoreFeature(deletedTree.get()) != FALSE; });
    CFeatureChange link;
    link.m_nFirstId = CFeatureId(lineId);
    link.m_nSecondId = CFeatureId(treeId);
    RunTable("link two features", Told::Box, {projectFile}, open,
             [&] { return doc->AddFeatureChange(link) != FALSE; });
    RunTable(
        "unlink them", Told::Box, {projectFile},
        [&]
        {
            open();
            ASSERT_TRUE(doc->AddFeatureChange(link));
        },
        [&]
        {
            CFeatureChange* stored = doc->GetFirstFeatureChange();
            return stored && doc->RemoveFeatureChange(*stored) != FALSE;
        });
    RunTable(
        "rewrite the header", Told::Box, {projectFile},
        [&]
        {
            open();
            GetProjectApp().m_strUserName = L"Someone else";
        },
        [&] { return doc->UpdateProjectHeader(TRUE) != FALSE; });
    RunTable("mark the raw data", Told::Box, {projectFile}, open,
             [&] { return doc->AppendRawDataMark(L"raw.dat", lineId, 1, 3600, 2200) != FALSE; });
    const CUdfPointRecord* deletedPoint = nullptr;
    RunTable(
        "restore a deleted point", Told::Box, {projectFile},
        [&]
        {
            open();
            // The case starts from the file with the point deleted; the document keeps the point
            // for its undo.
            CUdfPointRecord* point = pointAt(1);
            ASSERT_TRUE(doc->DeletePoint(point));
            deletedPoint = point;
        },
        [&] { return doc->RestorePoint(deletedPoint) != FALSE; });
    // File > New over the project's file, Yes to "Overwrite it?": the new project is written
    // beside and put in its place, so a create that fails leaves the older project.
    // The program names a new project's file with the upper-case extension.
    const CString older = app->m_DataFolder + L"older.UDF";
    RunTable(
        "File > New over an older project", Told::Box, {{older, Kind::Project}},
        [&]
        {
            ASSERT_TRUE(NewProject(L"other.udf"));
            PutBytes(HostPath(older), baseBytes);
        },
        [&]
        {
            yesTo.push_back(L"already exists. Overwrite it?");
            const CString path = older;
            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                  [path](CWnd* w)
                                  {
                                      CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                                      CTestDriver::PressButton(w, IDC_FILE_OK);
                                      CTestDriver::SetText(w, IDC_FILE_NAME, path.Mid(1));
                                      CTestDriver::PressButton(w, IDC_FILE_OK);
                                  });
            CTestDriver::OnDialog(IDD_SETTINGS,
                                  [](CWnd* w)
                                  {
                                      if (auto* d = dynamic_cast<CDialog*>(w))
                                          d->EndDialog(IDCANCEL);
                                  });
            app->OnFileNew();
            yesTo.pop_back();
            // The question is the user's, not a failure's.
            std::erase_if(messages, [](const CString& m) { return m.Find(L"Overwrite it?") >= 0; });
            return app->IsProjectOpen() && app->GetActiveDoc()->m_UdfFile.IsOpen();
        },
        [&]
        {
            ASSERT_TRUE(NewProject(L"other.udf"));
            ASSERT_TRUE(app->OpenProjectFile(older));
        });
    // Post-Processing Update: the corrected positions of two points marked in the raw data,
    // rewritten as one.
    CCorrectedPositions corrected;
    corrected[{3601, 2200}] = {47.6011, -122.3311, 12.5};
    corrected[{3602, 2200}] = {47.6022, -122.3322, 13.5};
    RunTable(
        "post-processing update", Told::Box, {projectFile},
        [&]
        {
            open();
            for (std::uint32_t id = 1; id <= 2; ++id)
                ASSERT_TRUE(doc->AppendRawDataMark(
                    L"raw.dat", lineId, pointAt(static_cast<int>(id))->m_nPointId.Value(), 3600 + id, 2200));
        },
        [&]
        {
            int unmatched = 0;
            return app->UpdatePostProcessedPoints(corrected, unmatched) == 2;
        },
        reopen);
    // Scripts that write the project: told by their result.
    auto script = [&](const wchar_t* call)
    {
        return [this, call, lineId, treeId]
        {
            wchar_t text[160];
            std::swprintf(text, 160, call, static_cast<unsigned>(lineId), static_cast<unsigned>(treeId));
            const Notes notes = Run(Note(L"r", text));
            const auto it = notes.find("r");
            return it != notes.end() && !it->second.empty() && std::stod(it->second[0]) == 1.0;
        };
    };
    RunTable("orva_udf_pointdelete", Told::BoxAndResult, {projectFile}, open,
             script(L"orva_udf_pointdelete(%u, 1)"));
    RunTable("orva_udf_pointmove", Told::BoxAndResult, {projectFile}, open,
             script(L"orva_udf_pointmove(%u, 1, 0.8413, 0.2858, 4)"));
    RunTable("orva_udf_featuredelete", Told::BoxAndResult, {projectFile}, open,
             script(L"orva_udf_featuredelete(%u)"));
    RunTable("orva_linkfeatures", Told::BoxAndResult, {projectFile}, open,
             script(L"orva_linkfeatures(%u, 0, %u, 0)"));
    RunTable(
        "orva_breaklink", Told::BoxAndResult, {projectFile},
        [&]
        {
            open();
            ASSERT_TRUE(doc->AddFeatureChange(link));
        },
        script(L"orva_breaklink(%u, 0, %u, 0)"));
    RunTable("orva_log", Told::BoxAndResult, {projectFile}, open,
             script(L"orva_log(\"Pole\", \"p\", 0.8309, -2.1349, 3, \"Tag\", \"A\")"));

    // Logged Data Info on the fence's second point: Edit, a new height, OK and Yes to the
    // question. The point and the fence's automatic values (length, height steps, 3-D length)
    // are rewritten as one group.
    RunTable(
        "Logged Data: a point's location edited", Told::Box, {projectFile}, open,
        [&]
        {
            CUdfFeatureRecord* f = doc->FindFeature(CFeatureId(fenceId));
            CUdfPointRecord* point = f->m_Points.GetAt(f->m_Points.FindIndex(1));
            const std::wstring question = L"The point's location will be changed";
            yesTo.push_back(question);
            CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::SetText(w, IDC_EDIT_LOC_HEIGHT, L"123.4");
                                      w->SendMessage(WM_COMMAND, IDOK, 0);
                                  });
            CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                                  [](CWnd* w)
                                  {
                                      auto* dlg = static_cast<CLoggedDataInfoDlg*>(w);
                                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_EDIT);
                                      w->SendMessage(WM_COMMAND, IDOK, 0);
                                  });
            CLoggedDataInfoDlg info(point, true, app->GetMainFrame());
            info.DoModal();
            yesTo.pop_back();
            // The question is the user's, not a failure's.
            std::erase_if(messages, [&](const CString& m) { return m.Find(question.c_str()) >= 0; });
            return std::fabs(point->m_dHeight - 123.4) < 1e-9;
        },
        reopen);

    // Log a WayPoint at the stylus position: a line appended to the project's way-point file. Its
    // append is taken back when it fails, and the card filling up leaves the file as before; a
    // card pulled during the append leaves part of a line, which the box names as not put back
    // and the next open takes off.
    const CString wayFile = app->m_DataFolder + L"case.way";
    RunTable(
        "Log a WayPoint", Told::Box, {{wayFile, Kind::Bytes}},
        [&]
        {
            PutBytes(HostPath(wayFile), "Camp,4530.150000,-12215.300000,120.500000,base camp,\r\n");
            open();
            // The project's way-point file, as the Folders settings name it, and the program's
            // list as the file holds it (so that the name is no duplicate).
            ASSERT_TRUE(doc->SetWaypointFile(L"case.way"));
            CGeoPosition at = CGeoPosition::FromPointRecord(pointAt(2));
            app->m_StylusMode = 0;
            app->m_ManualPositionValid = true;
            app->m_LastManualX = at.GetX();
            app->m_LastManualY = at.GetY();
        },
        [&]
        {
            const size_t listed = GetMapApp().m_Waypoints.size();
            CTestDriver::OnDialog(IDD_LOG_WAYPOINT,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::SetText(w, IDC_WPT_NAME, L"Bench");
                                      CTestDriver::PressButton(w, IDC_WPT_LOG_NOW);
                                      // A way point the file did not take keeps the dialog open:
                                      // the user cancels it.
                                      if (static_cast<CDialog*>(w)->ContinueModal())
                                          w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                  });
            app->GetMainFrame()->SendMessage(WM_COMMAND, ID_LOG_WAYPOINT, 0);
            return GetMapApp().m_Waypoints.size() == listed + 1;
        },
        reopen);

    // Merge on the map: the first zone picked on the map, the second in the Merge dialog, a new
    // Zone made of both and the two sources deleted.
    auto tapBetween = [](CMapControl& on, const CUdfPointRecord* a, const CUdfPointRecord* b)
    {
        CGeoPosition p = CGeoPosition::FromPointRecord(a), q = CGeoPosition::FromPointRecord(b);
        const CPoint pa = on.GetTransformer().WorldToDevice(p.GetX(), p.GetY());
        const CPoint pb = on.GetTransformer().WorldToDevice(q.GetX(), q.GetY());
        CTestDriver::Tap(&on, CPoint((pa.x + pb.x) / 2, (pa.y + pb.y) / 2));
        CTestDriver::DispatchPending();
    };
    auto mergeZones = [&]
    {
        // The feature library the project opened with, and the type of the merged zone in it.
        CFeatureType* zoneType = nullptr;
        if (!GetProjectApp().m_Features.Lookup(L"Zone", zoneType))
            library.Add(L"Zone", UDF_KIND_AREA);
        CUdfFeatureRecord* first = doc->FindFeature(CFeatureId(zoneIds[0]));
        CUdfFeatureRecord* second = doc->FindFeature(CFeatureId(zoneIds[1]));
        if (!first || !second)
            return false;
        auto nth = [](CUdfFeatureRecord* f, int i) { return f->m_Points.GetAt(f->m_Points.FindIndex(i)); };
        CGeoPosition sw = CGeoPosition::FromPointRecord(nth(first, 0)),
                     ne = CGeoPosition::FromPointRecord(nth(second, 2));
        app->SetStylusMode(4);
        map()->UpdateWindow();
        EXPECT_TRUE(
            map()->ZoomToBox(CBoundingBox(sw.GetX() - 30, ne.GetX() + 30, sw.GetY() - 30, ne.GetY() + 30)));
        map()->UpdateWindow();
        // The west edge of the first zone.
        tapBetween(*map(), nth(first, 3), nth(first, 0));
        if (map()->GetHighlightedFeature() != first)
            return false;
        AnswerFeatureTypeToLog(L"Zone");
        CTestDriver::OnDialog(IDD_ATTRIBUTES, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDOK, 0); });
        CTestDriver::OnDialog(IDD_MERGE_FEATURES,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CMergeFeaturesDlg*>(w);
                                  dlg->m_map.UpdateWindow();
                                  // The east edge of the second zone, outside the first.
                                  tapBetween(dlg->m_map, nth(second, 1), nth(second, 2));
                                  EXPECT_EQ(dlg->m_map.GetHighlightedFeature(), second);
                                  CTestDriver::PressButton(w, IDC_MERGE_SET_SECOND);
                                  CTestDriver::PressButton(w, IDC_MERGE_MERGE);
                                  CTestDriver::PressButton(w, IDC_MERGE_KEEP); // cleared: the sources go
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        View()->SendMessage(WM_COMMAND, ID_MERGE_POLYGONS, 0);
        CTestDriver::DispatchPending();
        return !doc->FindFeature(CFeatureId(zoneIds[0])) && !doc->FindFeature(CFeatureId(zoneIds[1])) &&
               doc->m_Undo.m_nKind == UNDO_MERGE_FEATURES;
    };
    // Merge: the merged zone and the deletion of both sources are one group.
    RunTable("merge two zones", Told::Box, {projectFile}, open, mergeZones, reopen);
    // Edit > Undo on the merged zone: it leaves, and both sources come back, as one group.
    RunTable(
        "undo a merge", Told::Box, {projectFile},
        [&]
        {
            open();
            ASSERT_TRUE(mergeZones());
        },
        [&]
        {
            if (doc->m_Undo.m_MergedIds.empty())
                return false;
            CUdfFeatureRecord* merged = doc->FindFeature(doc->m_Undo.m_MergedIds.front());
            if (!merged)
                return false;
            if (!map()->GetSelection())
                TapVertexWithEditingStylus(*map(), merged, merged->m_Points.GetHead());
            map()->SendMessage(WM_COMMAND, 33137, 0); // Edit > Undo
            CTestDriver::DispatchPending();
            return doc->FindFeature(CFeatureId(zoneIds[0])) && doc->FindFeature(CFeatureId(zoneIds[1])) &&
                   doc->m_Undo.m_nKind == UNDO_NONE;
        },
        reopen);

    // ---- shapefile and dBASE edits -------------------------------------------------------------
    const CString squares = folder + L"squares.shp";
    const Watched set{squares, Kind::Shapefile};
    std::optional<CShapefileObject> shp;
    auto openSet = [&](bool deletedFirst)
    {
        shp.reset();
        RemoveFiles(HostPath(squares), {"shp", "shx", "dbf"});
        MakeSquares(squares);
        shp.emplace();
        ASSERT_TRUE(shp->Open(squares, 0x42));
        if (deletedFirst)
            ASSERT_TRUE(shp->MarkAsDeleted(0));
    };
    auto edit = [&](std::function<bool(CShapefileObject&)> step)
    {
        return [this, &shp, step]
        {
            const bool done = step(*shp);
            if (!done)
                reason = shp->GetLastFileError();
            return done;
        };
    };
    auto plain = [&] { openSet(false); };
    auto oneDeleted = [&] { openSet(true); };
    RunTable("shapefile: move a point", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.MovePoint(1, 1, 110, 60); }));
    RunTable("shapefile: delete a point", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.DeletePoint(1, 2); }));
    RunTable("shapefile: insert a point", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.InsertPoint(1, 2, 125, 60); }));
    RunTable("shapefile: move a record", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.MoveElement(2, 5, 5); }));
    RunTable("shapefile: split", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.SplitElement(0, 2); }));
    RunTable("shapefile: merge", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.MergeElements(0, 1); }));
    RunTable("shapefile: delete by position", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.DeleteElement(0); }));
    RunTable("shapefile: mark deleted", Told::Result, {set}, plain,
             edit([](CShapefileObject& s) { return s.MarkAsDeleted(1); }));
    RunTable("shapefile: restore", Told::Result, {set}, oneDeleted,
             edit([](CShapefileObject& s) { return s.Undelete(0); }));
    RunTable("shapefile: attributes", Told::Result, {set}, plain,
             edit(
                 [](CShapefileObject& s)
                 {
                     CStringArray values;
                     values.Add(L"renamed");
                     values.Add(L"7");
                     return s.WriteDBRecord(1, values);
                 }));
    RunTable("shapefile: append with attributes", Told::Result, {set}, plain,
             edit(
                 [](CShapefileObject& s)
                 {
                     CPolyline ring;
                     for (const auto& [x, y] :
                          std::vector<std::pair<double, double>>{{0, 100}, {0, 150}, {50, 150}, {0, 100}})
                         ring.AddPoint(x, y);
                     CStringArray values;
                     values.Add(L"new");
                     values.Add(L"3");
                     return s.AppendElementWithRecord(CShapeCoordRecord(ring, true), &values);
                 }));
    RunTable("shapefile: compact", Told::Result, {set}, oneDeleted,
             edit([](CShapefileObject& s) { return s.Compact(); }));
    shp.reset();

    const CString table = folder + L"squares.dbf";
    const Watched dbf{table, Kind::Table};
    std::unique_ptr<CDbf> db;
    auto openTable = [&]
    {
        db.reset();
        RemoveFiles(HostPath(squares), {"shp", "shx", "dbf"});
        MakeSquares(squares);
        // The table stands alone, so that ogrinfo lists every record it holds.
        RemoveFiles(HostPath(squares), {"shp", "shx"});
        db = std::make_unique<CDbf>();
        ASSERT_TRUE(db->Open(table, RW_READ));
    };
    CStringArray row;
    row.Add(L"row");
    row.Add(L"9");
    // The table's writes tell their caller with the file's error.
    auto tableWrite = [&](std::function<bool()> step)
    {
        return [this, &db, step]
        {
            const bool done = step();
            if (!done)
                reason = db->GetLastFileError();
            return done;
        };
    };
    RunTable("dBASE: rewrite a record and close", Told::Result, {dbf}, openTable,
             tableWrite([&] { return db->WriteRecord(1, row, true) && db->Close(); }));
    RunTable("dBASE: append and close", Told::Result, {dbf}, openTable,
             tableWrite([&] { return db->AppendRecord(row, true) && db->Close(); }));
    RunTable("dBASE: mark deleted and close", Told::Result, {dbf}, openTable,
             tableWrite([&] { return db->MarkRecordAsDeleted(2) && db->Close(); }));
    RunTable("dBASE: cut the last record and close", Told::Result, {dbf}, openTable,
             tableWrite([&] { return db->DeleteLastRecord(1) && db->Close(); }));
    db.reset();
    // The script functions of tables: told by their result.
    const std::wstring scriptTable = std::wstring(folder.GetString()) + L"squares";
    // Runs a script whose noted values must all be True for the operation to be done.
    auto allTrue = [this](const std::wstring& text)
    {
        return [this, text]
        {
            bool done = true;
            for (const auto& [name, values] : Run(text))
                done = done && values == std::vector<std::string>{"True"};
            if (!done)
                reason = L"the script's result";
            return done;
        };
    };
    auto freshSquares = [&]
    {
        RemoveFiles(HostPath(squares), {"shp", "shx", "dbf"});
        MakeSquares(squares);
    };
    auto tableAlone = [&]
    {
        freshSquares();
        RemoveFiles(HostPath(squares), {"shp", "shx"});
    };
    RunTable("dbfwrite and dbfclose", Told::Result, {dbf}, freshSquares,
             allTrue(L"h = dbfopen(\"" + scriptTable + L"\")\n" +
                     Note(L"w", L"dbfwrite(h, 1, \"script\", 4)") + Note(L"c", L"dbfclose(h)")));
    RunTable("dbfappend and dbfclose", Told::Result, {dbf}, tableAlone,
             allTrue(L"h = dbfopen(\"" + scriptTable + L"\")\n" + Note(L"a", L"dbfappend(h, \"script\", 4)") +
                     Note(L"c", L"dbfclose(h)")));
    RunTable("dbfdelete and dbfclose", Told::Result, {dbf}, freshSquares,
             allTrue(L"h = dbfopen(\"" + scriptTable + L"\")\n" + Note(L"d", L"dbfdelete(h, 1)") +
                     Note(L"c", L"dbfclose(h)")));
    // A table made over one of the same name: the older table stays until the new one is whole.
    // A table made over one of the same name: the older table stays until the new one is closed
    // whole.
    RunTable("dbfcreate and dbfclose", Told::Result, {dbf}, tableAlone,
             [&]
             {
                 const Notes notes =
                     Run(L"dim f[3]\nf[0] = \"KIND\"\nf[1] = \"C\"\nf[2] = 6\n" +
                         Note(L"h", (L"dbfcreate(\"" + scriptTable + L"\", f)").c_str()) +
                         L"h = v__\nif h > -1 then\n" + Note(L"c", L"dbfclose(h)") + L"endif\n");
                 const auto h = notes.find("h"), c = notes.find("c");
                 const bool done = h != notes.end() && !h->second.empty() && std::stod(h->second[0]) >= 0 &&
                                   c != notes.end() && c->second == std::vector<std::string>{"True"};
                 if (!done)
                     reason = L"the script's result";
                 return done;
             });
    // A way point added at the end of a way-point file: 0 when written, the failure value else.
    const CString trip = folder + L"trip.txt";
    RunTable(
        "orva_way_addwaypointtoend", Told::Result, {{trip, Kind::Bytes}},
        [&] { PutBytes(HostPath(trip), "Camp,4530.150000,-12215.300000,120.500000,base camp,\n"); },
        [&]
        {
            const Notes notes =
                Run(L"h = orva_way_open(\"" + std::wstring(trip.GetString()) + L"\")\n" +
                    Note(L"w", L"orva_way_addwaypointtoend(h, 0.5, -1.25, 42.5, \"Cache\", \"box\", 9)") +
                    L"c = orva_way_close(h)\n");
            const auto w = notes.find("w");
            const bool done = w != notes.end() && !w->second.empty() && std::stod(w->second[0]) == 0.0;
            if (!done)
                reason = L"the script's result";
            return done;
        });
    // A recorded macro replaces the older one of its name when the recording stops.
    const CString macro = folder + L"walk.mac";
    RunTable(
        "orva_start_macro and orva_stop_macro", Told::Box, {{macro, Kind::Bytes}},
        [&] { PutBytes(HostPath(macro), "1,2,3,4,5\n"); },
        [&]
        {
            Run(L"x = orva_start_macro(\"" + std::wstring(macro.GetString()) +
                L"\")\nx = orva_stop_macro()\n");
            return true;
        });

    // ---- whole files written beside and renamed ------------------------------------------------
    const CString fea = folder + L"codes.fea";
    RunTable(
        "feature codes save", Told::Box, {{fea, Kind::Bytes}},
        [&]
        {
            CFeatureFile file;
            file.CreateDefaultFeatures();
            ASSERT_TRUE(file.Write(fea));
        },
        [&]
        {
            CFeatureFile file;
            file.CreateDefaultFeatures();
            file.SetUnits({L"Meters", L"Feet"});
            return file.Write(fea);
        });
    const CString thm = folder + L"Tree_Species.thm";
    RunTable(
        "theme file", Told::Result, {{thm, Kind::Bytes}}, [&] { fs::remove(HostPath(thm)); },
        [&]
        {
            CTheme theme;
            theme.SetName(thm);
            const bool written = theme.WriteThmFile(thm);
            if (!written)
                reason = L"the theme's result";
            return written;
        });
    const CString rules = folder + L"grid.wgr";
    RunTable(
        "grid rules", Told::Box, {{rules, Kind::Bytes}}, [&] { PutBytes(HostPath(rules), "old rules"); },
        [&]
        {
            CGridSetup setup;
            setup.width = setup.height = 10;
            return WriteGridRulesFile(rules, setup, {}, [&](const CString& text) { ShowMessage(text); });
        });
    const CString way = folder + L"grid.txt";
    RunTable(
        "grid way points", Told::Result, {{way, Kind::Bytes}},
        [&] { PutBytes(HostPath(way), "A,1,2,3,x,\r\n"); },
        [&]
        {
            CPointTextWriter writer(0, nullptr);
            const bool written = writer.BeginReplace(way, false) &&
                                 writer.WritePoint(0.84, 0.28, 5, L"G1", L"", 0) &&
                                 writer.WritePoint(0.8401, 0.2801, 5, L"G2", L"", 0) && writer.Commit();
            if (!written)
                reason = L"the writer's result";
            return written;
        });
    const CString ini = folder + L"settings.ini";
    RunTable(
        "settings", Told::Result, {{ini, Kind::Bytes}}, [&] { PutBytes(HostPath(ini), "[A]\r\nx=1\r\n"); },
        [&]
        {
            CIniFile file(ini, false);
            const bool written = file.Read() && file.SetInt(L"A", L"y", 2, true) && file.Write();
            if (!written)
                reason = L"the file's result";
            return written;
        });
    const CString views = folder + L"Extents.dat";
    RunTable(
        "saved views", Told::Result, {{views, Kind::Bytes}}, [&] { PutBytes(HostPath(views), "old views"); },
        [&]
        {
            CSavedViewsFile file;
            CString viewName = L"Site";
            file.Add(CBoundingBox(0.28, 0.29, 0.84, 0.85), viewName);
            const bool written = file.Write(views);
            if (!written)
                reason = L"the file's result";
            return written;
        });
    const CString bmc = folder + L"layers.BMC";
    RunTable(
        "basemap configuration", Told::Box, {{bmc, Kind::Bytes}},
        [&] { PutBytes(HostPath(bmc), "[HEADER]\r\nBMC_VERSION=2\r\n"); },
        [&] { return CBasemap::GetApp()->SaveConfigFile(bmc); });
    const CString mif = folder + L"export.mif";
    RunTable(
        "MIF/MID export", Told::Result, {{mif, Kind::Bytes}, {folder + L"export.mid", Kind::Bytes}},
        [&]
        {
            open();
            PutBytes(HostPath(mif), "old mif");
            PutBytes(HostPath(folder + L"export.mid"), "old mid");
        },
        [&]
        {
            CMifExporter exporter;
            const bool written = exporter.Export(mif, L"Line", {}, doc);
            if (!written)
                reason = L"the export's result";
            return written;
        });
    // Every file export of the project, each format to one file, over files of the same names.
    std::vector<BYTE> selection(std::max(lineId, treeId) + 1, 0);
    selection[lineId] = selection[treeId] = 1;
    auto exportAs = [&](int format)
    {
        std::unique_ptr<CExporter> exporter = CFileExportDlg::CreateExporter(format, ProgramExportShell());
        exporter->SetFolder(folder);
        exporter->SetFileName(L"out");
        exporter->SetSelection(selection.data(), 0, 0, static_cast<int>(selection.size() - 1));
        exporter->SetFileOptions(false, true);
        // As the export dialog does: shapefiles one set to a feature layout (a set holds one
        // kind of shape), the others into one file; a failure not yet told is said.
        const bool ok = format == 3 ? exporter->Export() : exporter->ExportToOneFile();
        if (!ok && !exporter->WriteErrorTold())
            ShowMessage(LoadResString(IDS_EXPORT_ERROR), 0);
        return std::make_pair(ok, exporter->m_Files);
    };
    const struct
    {
        int format;
        const char* name;
    } exports[] = {
        {0, "text export"}, {1, "CR5 export"}, {2, "DXF export"}, {3, "shapefile export"}, {4, "PDR export"}};
    for (const auto& e : exports)
    {
        // The files the export writes, learnt from a first export.
        open();
        const auto [written, names] = exportAs(e.format);
        ASSERT_TRUE(written) << e.name;
        std::vector<Watched> files;
        for (const CString& name : names)
        {
            files.push_back({name, Kind::Bytes});
            // A shapefile's index and table beside it, and the set as ogrinfo reads it.
            if (name.Right(4).CompareNoCase(L".shp") == 0)
            {
                const CString base = name.Left(name.GetLength() - 3);
                files.push_back({base + L"shx", Kind::Bytes});
                files.push_back({base + L"dbf", Kind::Bytes});
                files.push_back({name, Kind::Shapefile});
            }
        }
        ASSERT_FALSE(files.empty()) << e.name;
        RunTable(
            e.name, Told::Box, files,
            [&]
            {
                open();
                for (const Watched& w : files)
                    PutBytes(HostPath(w.device), "older " + Narrow(w.device));
            },
            [&] { return exportAs(e.format).first; });
    }

    const CString unpacked = folder + L"notes.txt";
    exptest::PackLayout layout;
    layout.entries.push_back({"N", L"notes.txt", exptest::Bytes("unpacked notes"), 0});
    const std::string packHost = HostPath(folder) + "/site.xpk";
    ASSERT_TRUE(exptest::WritePack(packHost, layout));
    RunTable(
        "Un-Pack", Told::Result, {{unpacked, Kind::Bytes}},
        [&] { PutBytes(HostPath(unpacked), "old notes"); },
        [&]
        {
            CPackFile pack(folder + L"site.xpk");
            pack.SetReadOnly();
            const bool written = pack.Extract(L"N", unpacked);
            if (!written)
                reason = pack.GetErrorName();
            return written;
        });

    std::ostringstream summary;
    for (const auto& [name, n] : report)
        summary << name << ": " << n << "\n";
    std::printf("File fault table: %zu operations, %d (operation, N) cases\n%s", report.size(), cases,
                summary.str().c_str());
}
