// The project through the program: the view a project was closed in is kept in its header and
// comes back when it is opened again; what Settings changes reaches the project's header; the
// data folder chosen in Settings is the one new projects and the file dialogs use; New and Open
// start without the last project's manual position; a zone file's local vertical reference gives
// the converted heights.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/CChooseDirectoryDlg.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FilePrompts.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <numbers>

namespace
{
// The project record and the header texts of a project file on disk, read from a copy of the file
// as it is now (the program may hold it open).
struct StoredHeader
{
    bool read = false;
    CUdfProjectRecord project;
    CString zoom; // the "ZOM:" text of a first-generation project
};

StoredHeader ReadHeader(const CString& path)
{
    StoredHeader h;
    const CString copy = path + L".copy";
    std::error_code ec;
    std::filesystem::copy_file(HostPath(path), HostPath(path) + ".copy",
                               std::filesystem::copy_options::overwrite_existing, ec);
    CUdfFile file;
    if (ec || !file.Open(copy) || !file.SeekFirstRecord())
        return h;
    CUdfOwner<CUdfRecord> first(file.ReadNextRecord(true));
    if (!first || first->m_nType != UDF_RECORD_PROJECT)
        return h;
    h.project = *static_cast<CUdfProjectRecord*>(first.get());
    h.read = true;
    for (int i = 0; i < 2; ++i)
    {
        CUdfOwner<CUdfRecord> next(file.ReadNextRecord(true));
        if (next && next->m_nType == UDF_RECORD_TEXT)
        {
            const CString text = static_cast<CUdfTextRecord*>(next.get())->m_strText;
            if (text.Left(4) == L"ZOM:")
                h.zoom = text;
        }
    }
    EXPECT_TRUE(file.Close());
    return h;
}

bool Near(const CBoundingBox& a, const CBoundingBox& b, double tolerance)
{
    return a.IsValid() && b.IsValid() && std::fabs(a.MinX() - b.MinX()) <= tolerance &&
           std::fabs(a.MaxX() - b.MaxX()) <= tolerance && std::fabs(a.MinY() - b.MinY()) <= tolerance &&
           std::fabs(a.MaxY() - b.MaxY()) <= tolerance;
}

std::string Text(const CBoundingBox& b)
{
    char s[160];
    std::snprintf(s, sizeof s, "%.10f %.10f %.10f %.10f", b.MinX(), b.MaxX(), b.MinY(), b.MaxY());
    return s;
}

class ProjectRoadTest : public ShellFixture
{
protected:
    CMapControl* Map() const { return View() ? View()->GetMap() : nullptr; }
    void Command(UINT id) { app->GetMainFrame()->SendMessage(WM_COMMAND, id, 0); }
    // Lets the map draw what the last command asked for (its images, if any, come from the raster
    // thread) and returns the area it shows.
    CBoundingBox Shown()
    {
        CMapControl* map = Map();
        EXPECT_TRUE(PumpUntil(
            [map]
            {
                map->UpdateWindow();
                return !map->m_bViewChanged && !map->m_bInPaint;
            },
            std::chrono::seconds(20)));
        CBoundingBox box;
        Map()->GetExtents(box);
        return box;
    }
    // A few points near 48.2 N, 16.37 E, so that the map has data to show.
    void LogPoints()
    {
        COrvaFieldDoc* doc = app->GetActiveDoc();
        CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
        feature->m_strName = L"Track";
        feature->m_nKind = 2;
        doc->m_LogTarget.m_nMode = 0;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(LogPointInto(*doc, feature, 48.2 + 0.001 * i, 16.37 + 0.0015 * i, 1000 + i));
    }
    // File > New answered in the program's dialog: the name typed in the folder it opens.
    bool NewProjectHere(const CString& name)
    {
        // A file of an earlier test of the same process goes first: no overwrite question.
        ::DeleteFile(app->m_DataFolder + name + L".UDF");
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [name](CWnd* w)
                              {
                                  CTestDriver::SetText(w, IDC_FILE_NAME, name);
                                  CTestDriver::PressButton(w, IDC_FILE_OK);
                              });
        CTestDriver::OnDialog(IDD_SETTINGS, [](CWnd* w) { EndModal(w, IDCANCEL); });
        app->OnFileNew();
        return app->IsProjectOpen();
    }
};
} // namespace

// A project closed after a zoom keeps the view in its header (the map box of a second-generation
// project record, the "ZOM:" text of a first-generation one) and opens in it again.
TEST_F(ProjectRoadTest, AReopenedProjectShowsTheViewItWasClosedIn)
{
    StartFrame();
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    // A first-generation project made by an older version, with its view in a "ZOM:" text.
    const CString legacy = app->m_DataFolder + L"legacy.UDF";
    const double lonRad = 16.3715 * std::numbers::pi / 180, latRad = 48.2010 * std::numbers::pi / 180;
    ::DeleteFile(legacy);
    {
        CUdfFile file;
        ASSERT_TRUE(file.Create(legacy));
        CUdfProjectRecord project;
        project.m_nVersion = 1;
        project.m_nLevel = 1;
        ASSERT_TRUE(file.AppendRecord(&project, 2));
        CUdfTextRecord bmc, zom;
        bmc.m_nVersion = 1;
        bmc.m_strText = L"BMC:";
        zom.m_nVersion = 1;
        zom.m_strText.Format(L"ZOM:%.8f,%.8f,%.8f,%.8f", lonRad - 2e-5, lonRad + 2e-5, latRad - 2e-5,
                             latRad + 2e-5);
        ASSERT_TRUE(file.AppendRecord(&bmc, 2));
        ASSERT_TRUE(file.AppendRecord(&zom, 2));
        CUdfFeatureRecord feature;
        feature.SetId(CFeatureId(1));
        feature.m_nVersion = 1;
        feature.m_strName = L"Plot";
        feature.m_nKind = UDF_KIND_POINT;
        ASSERT_TRUE(file.AppendRecord(&feature, 2));
        CUdfPointRecord point;
        point.m_nVersion = 1;
        point.SetFeatureId(CFeatureId(1));
        point.m_nPointId = CPointId(1);
        // Some 3 km from the middle of the stored view, so that a map showing everything is told
        // apart from one showing that view.
        point.m_dLatitude = latRad + 5e-4;
        point.m_dLongitude = lonRad + 5e-4;
        point.m_tTime = 1600000000;
        ASSERT_TRUE(file.AppendRecord(&point, 2));
        EXPECT_TRUE(file.Close());
    }

    ASSERT_TRUE(NewProject(L"view.udf"));
    const CString current = app->GetActiveDoc()->m_UdfFile.m_strPath;
    LogPoints();
    Command(ID_ZOOM_EVERYTHING);
    const CBoundingBox all = Shown();
    Command(ID_ZOOM_IN);
    Command(ID_ZOOM_IN);
    const CBoundingBox zoomed = Shown();
    ASSERT_TRUE(zoomed.IsValid());
    ASSERT_FALSE(Near(zoomed, all, 1e-9)) << "the zoom changed nothing";

    // Opening the older project closes this one: its header keeps the view it showed.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* w) { EndModal(w, IDOK); }, 0);
    ASSERT_TRUE(app->OpenProjectFile(legacy));
    StoredHeader stored = ReadHeader(current);
    ASSERT_TRUE(stored.read);
    CBoundingBox box;
    box.Set(stored.project.m_dMapMinX, stored.project.m_dMapMaxX, stored.project.m_dMapMinY,
            stored.project.m_dMapMaxY);
    EXPECT_TRUE(Near(box, zoomed, 1e-12)) << Text(box) << " / " << Text(zoomed);

    // The older project opens at its own view: the "ZOM:" box in the middle of the map.
    const CBoundingBox legacyView = Shown();
    EXPECT_NEAR((legacyView.MinX() + legacyView.MaxX()) / 2, lonRad, 1e-7) << Text(legacyView);
    EXPECT_NEAR((legacyView.MinY() + legacyView.MaxY()) / 2, latRad, 1e-7) << Text(legacyView);
    EXPECT_LT(legacyView.MaxY() - legacyView.MinY(), 1e-4) << Text(legacyView);
    Command(ID_ZOOM_OUT);
    const CBoundingBox legacyZoomed = Shown();
    ASSERT_FALSE(Near(legacyZoomed, legacyView, 1e-9));

    // Back to the first project: the older one's "ZOM:" text holds its last view, and the first
    // project shows the view it was closed in.
    ASSERT_TRUE(app->OpenProjectFile(current));
    const CBoundingBox reopened = Shown();
    EXPECT_TRUE(Near(reopened, zoomed, 1e-9)) << Text(reopened) << " / " << Text(zoomed);
    stored = ReadHeader(legacy);
    ASSERT_TRUE(stored.read);
    double v[4] = {};
    ASSERT_EQ(std::swscanf(stored.zoom.GetString(), L"ZOM:%lf,%lf,%lf,%lf", &v[0], &v[1], &v[2], &v[3]), 4)
        << std::string(stored.zoom.Str().begin(), stored.zoom.Str().end());
    box.Set(v[0], v[1], v[2], v[3]);
    EXPECT_TRUE(Near(box, legacyZoomed, 1e-8)) << Text(box) << " / " << Text(legacyZoomed);
}

// Opening a project of some size shows how far the read has come ("Opening project..." with the
// file's name). Cancel part way leaves no project open (the one open before was closed by the
// open, as any open closes it), says nothing, and leaves the file byte for byte as it was; opened
// again, it reads whole.
TEST_F(ProjectRoadTest, OpenCancelledLeavesNoProjectAndTheFileAsItWas)
{
    StartFrame();
    const CString big = app->m_DataFolder + L"big.UDF";
    ::DeleteFile(big);
    // Enough points that the read takes far longer than the display's first look for Cancel
    // (a timer's shortest period, 10 ms): three thousand were read whole in about 11 ms.
    constexpr int kPoints = 50000;
    {
        CUdfFile file;
        ASSERT_TRUE(file.Create(big));
        CUdfWriteBatch batch(file);
        CUdfProjectRecord project;
        ASSERT_TRUE(file.AppendRecord(&project, 0));
        CUdfFeatureRecord line;
        line.SetId(CFeatureId(1));
        line.m_strName = L"Track";
        line.m_nKind = UDF_KIND_LINE;
        ASSERT_TRUE(file.AppendRecord(&line, 0));
        for (int i = 0; i < kPoints; ++i)
        {
            CUdfPointRecord point;
            point.SetFeatureId(CFeatureId(1));
            point.m_nPointId = CPointId(static_cast<std::uint32_t>(i + 1));
            point.m_dLatitude = (48.2 + i * 1e-5) * std::numbers::pi / 180;
            point.m_dLongitude = 16.37 * std::numbers::pi / 180;
            point.m_tTime = 1600000000 + i;
            ASSERT_TRUE(file.AppendRecord(&point, 0));
        }
        CUdfFeatureEndRecord end;
        end.SetFeatureId(CFeatureId(1));
        ASSERT_TRUE(file.AppendRecord(&end, 0));
        EXPECT_TRUE(batch.End());
        EXPECT_TRUE(file.Close());
    }
    ASSERT_TRUE(NewProject(L"before.udf"));
    LogPoints();
    auto bytes = [&]
    {
        std::ifstream in(HostPath(big), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string stored = bytes();
    // The project record written above has no zone: the open says so before it reads the records,
    // which is the file's own message; any other message would be the cancelled read's.
    std::vector<CString> messages;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            const CString text = static_cast<CMessageBoxDlg*>(w)->m_strText;
            if (text.Find(L"Unable to use zone information") < 0)
                messages.push_back(text);
            EndModal(w, IDOK);
        },
        0);
    {
        CancelProgressAt cancel(L"Opening project...", 30);
        EXPECT_FALSE(app->OpenProjectFile(big));
        EXPECT_TRUE(cancel.Pressed());
        EXPECT_LT(cancel.PressedAt(), 100);
        EXPECT_EQ(cancel.Message(), CString(L"big.UDF"));
    }
    EXPECT_FALSE(app->IsProjectOpen());
    EXPECT_TRUE(app->GetActiveDoc()->m_Features.empty());
    EXPECT_FALSE(app->GetActiveDoc()->m_UdfFile.IsOpen());
    EXPECT_TRUE(messages.empty()) << DevicePath::WideToUtf8(messages.front().Str());
    EXPECT_TRUE(bytes() == stored) << "the file was changed";
    EXPECT_EQ(CWnd::FindWindow(nullptr, L"Opening project..."), nullptr);
    EXPECT_TRUE(app->GetMainFrame()->IsWindowEnabled());

    ASSERT_TRUE(app->OpenProjectFile(big));
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(app->GetActiveDoc()->GetPointCount(), static_cast<std::uint32_t>(kPoints));
}

// Settings OK with another feature file and user name: the open project's header on disk names
// them at once (not only when the project is closed). The Info page shows the project's data
// version.
TEST_F(ProjectRoadTest, SettingsOkWritesTheNewNamesIntoTheHeader)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"names.udf"));
    const CString path = app->GetActiveDoc()->m_UdfFile.m_strPath;
    std::ofstream(HostPath(app->m_DataFolder) + "/Trees.fea", std::ios::binary)
        << "$Ver:\r\n3.2\r\n$#Units:\r\n1\r\n$Units:\r\nMeters\r\n"
           "$#Features:\r\n1\r\n$F1\r\nRoad,1,2,,0,\r\n1,Comment:,80,\r\n"
           "$End of File\r\n";
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"Trees.fea");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              // The Info page: a new project's data version is 2.
                              EXPECT_EQ(CTestDriver::GetText(&d->m_InfoPage, 1140), CString(L"2"));
                              SelectPage(d, 1);
                              CTestDriver::SetText(&d->m_GeneralPage, 1023, L"Mara");
                              SelectPage(d, 5);
                              CTestDriver::PressButton(&d->m_FilesPage, 1018);
                              EXPECT_EQ(CTestDriver::GetText(&d->m_FilesPage, 1019), CString(L"Trees.fea"));
                              PressOk(w);
                          });
    Command(ID_SETTINGS);
    const StoredHeader stored = ReadHeader(path);
    ASSERT_TRUE(stored.read);
    EXPECT_EQ(stored.project.m_strFeatureFile, CString(L"Trees.fea"));
    EXPECT_EQ(stored.project.m_strUserName, CString(L"Mara"));
}

// A data folder chosen on the Files page is in force at once, also when Settings is then
// cancelled: File > New opens in it and makes the project there.
TEST_F(ProjectRoadTest, DataFolderChosenInSettingsIsWhereTheNextProjectGoes)
{
    StartFrame();
    const CString old = app->m_DataFolder;
    const CString chosen = L"\\Built-in Storage\\Field\\";
    ::CreateDirectory(L"\\Built-in Storage\\Field", nullptr);
    ::DeleteFile(chosen + L"after.UDF");
    ASSERT_NE(old, chosen);
    CTestDriver::OnDialog(IDD_MESSAGEBOX, [](CWnd* w) { EndModal(w, IDYES); });
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CChooseDirectoryDlg*>(w);
                              EXPECT_TRUE(d->m_Tree.SetPath(chosen));
                              d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 5);
                              CTestDriver::PressButton(&d->m_FilesPage, 1005);
                              EXPECT_EQ(CTestDriver::GetText(&d->m_FilesPage, 1568), chosen);
                              EndModal(w, IDCANCEL);
                          });
    Command(ID_SETTINGS);
    ASSERT_EQ(app->m_DataFolder, chosen);

    CString opened;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              opened = static_cast<CFileDialogCE2*>(w)->m_strFolder;
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"after");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS, [](CWnd* w) { EndModal(w, IDCANCEL); });
    app->OnFileNew();
    EXPECT_EQ(opened, chosen);
    EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath, chosen + L"after.UDF");
    EXPECT_NE(GetFileAttributes(chosen + L"after.UDF"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributes(old + L"after.UDF"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// At start-up the storage folder is the data folder the settings name (made when it is missing),
// and a file dialog that is given no folder of its own opens there.
TEST_F(ProjectRoadTest, TheStorageFolderIsTheDataFolderFromStartUp)
{
    const CString data = L"\\Built-in Storage\\Survey 7\\";
    app->WriteProfileString(L"Persist", L"FileDir", data);
    CFileDialogCE2::s_strLastFolder.Empty(); // a program that has not yet chosen a file
    StartProgram();
    EXPECT_EQ(GetStorageFolder(), data);
    EXPECT_NE(GetFileAttributes(data), INVALID_FILE_ATTRIBUTES);
    // The raw GPS log's file dialog names no folder.
    CString opened;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              opened = static_cast<CFileDialogCE2*>(w)->m_strFolder;
                              EndModal(w, IDCANCEL);
                          });
    Command(ID_RAW_GPS_LOG);
    EXPECT_EQ(opened, data);
}

// File > New asks in its own file dialog, "Create Project File", with the projects and all files
// types; a new project and an opened one start without the last project's manual position.
TEST_F(ProjectRoadTest, NewAndOpenStartWithoutTheManualPosition)
{
    StartFrame();
    ::DeleteFile(app->m_DataFolder + L"first.UDF");
    CString title;
    std::vector<CString> types;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              w->GetWindowText(title);
                              auto* type = static_cast<CComboBox*>(w->GetDlgItem(IDC_FILE_TYPE));
                              for (int i = 0; type && i < type->GetCount(); ++i)
                              {
                                  CString t;
                                  type->GetLBText(i, t);
                                  types.push_back(t);
                              }
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"first");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS, [](CWnd* w) { EndModal(w, IDCANCEL); });
    app->OnFileNew();
    ASSERT_TRUE(app->IsProjectOpen());
    EXPECT_EQ(title, CString(L"Create Project File"));
    EXPECT_EQ(types, (std::vector<CString>{L"UDF projects (*.udf)", L"All Files (*.*)"}));
    const CString first = app->GetActiveDoc()->m_UdfFile.m_strPath;
    LogPoints();

    // A tap on the map with the Manual X,Y stylus stores the manual position.
    auto tapManual = [&]
    {
        Command(ID_ZOOM_EVERYTHING);
        Shown();
        Command(ID_LOG_MANUAL);
        Command(32849); // the Manual X,Y stylus
        ASSERT_EQ(app->m_StylusMode, 0);
        CRect client;
        Map()->GetClientRect(&client);
        CTestDriver::Tap(Map(), client.CenterPoint());
        Shown();
        ASSERT_TRUE(app->m_ManualPositionValid);
    };
    tapManual();
    ASSERT_TRUE(NewProjectHere(L"second"));
    EXPECT_FALSE(app->m_ManualPositionValid);
    tapManual();
    ASSERT_TRUE(app->OpenProjectFile(first));
    EXPECT_FALSE(app->m_ManualPositionValid);
}

// A zone file whose "P" line holds a local vertical reference: a plane through 48 12'N 16 22'12"E
// (values 1 and 2), 45.25 m below the ellipsoid there (value 7), rising 2 mm per metre north and
// falling 1 mm per metre east (values 8 and 9). A converted height differs from the ellipsoid
// height by that plane, worked out here on the mean sphere the reference is defined on
// (radius 6371008.8 m).
TEST_F(ProjectRoadTest, ZoneFileLocalHeightsGiveTheConvertedHeight)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"heights.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    double e0 = 0, n0 = 0, ellipsoid = 0;
    ASSERT_TRUE(LatLonToGrid(48.21, 16.39, 100.0, e0, n0, ellipsoid, false));
    const CString geodetic = FormatGeodeticParams();
    std::ofstream(HostPath(app->m_DataFolder) + "/local.zon", std::ios::binary)
        << "S," << std::string(geodetic.Str().begin(), geodetic.Str().end())
        << "\r\nP,UTM33,500000,0,M,48.1200,16.2212,0.9996,0,-45.25,0.002,-0.001,0\r\n";
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"local.zon");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 2);
                              // "Use zone file" without a file asks for one.
                              CTestDriver::PressButton(&d->m_ZonePage, 1181);
                              PressOk(w);
                          });
    Command(ID_SETTINGS);
    ASSERT_TRUE(app->m_UseZoneFile);
    ASSERT_EQ(app->m_ZoneFile, CString(L"local.zon"));

    const double radius = 6371008.8, rad = std::numbers::pi / 180;
    const double north = (48.21 - 48.2) * rad * radius;
    const double east = (16.39 - 16.37) * rad * radius * std::cos(48.2 * rad);
    const double plane = -45.25 + 0.002 * north - 0.001 * east;
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(48.21, 16.39, 100.0, e, n, h, false));
    EXPECT_NEAR(e, e0, 1e-6);
    EXPECT_NEAR(n, n0, 1e-6);
    EXPECT_NEAR(h - ellipsoid, plane, 1e-6);
}
