// Saved map views: the INI file written and read back, the "_" suffixes of names in use, the
// packed-degree extents, the older comma-separated file of the program folder, and the dialog.
#include "MapTestUtil.h"

#include "coordsys/ConvertUnits.h"
#include "core/DevicePath.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "mapcontrol/CSavedViewsDlg.h"
#include "res/FoundationRes.h"
#include "res/MapControlRes.h"
#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace maptest;

namespace
{
std::filesystem::path Host(const CString& path)
{
    std::filesystem::path host;
    DevicePath::ToHost(path, host);
    return host;
}

std::string ReadAll(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

CBoundingBox PackedBox(double minX, double maxX, double minY, double maxY)
{
    CBoundingBox b;
    b.Set(SignedDmsToRad(minX), SignedDmsToRad(maxX), SignedDmsToRad(minY), SignedDmsToRad(maxY));
    return b;
}

class SavedViewsTest : public ::testing::Test
{
protected:
    SavedViewsTest()
    {
        std::filesystem::create_directories(DevicePath::Root() / "views");
        GetMapApp().Settings().m_DataFolder = L"\\views";
    }
    ~SavedViewsTest() override
    {
        GetMapApp().Settings().m_DataFolder = L"\\My Documents";
        std::filesystem::remove_all(DevicePath::Root() / "views");
    }
    MapFixture fx;
};
} // namespace

// Views written and read back: names with commas, names made unique with "_" (case-insensitive),
// the packed extents to 1e-10, and the file's text in the documented form.
TEST_F(SavedViewsTest, WrittenFileReadsBackEqual)
{
    CSavedViewsFile file;
    const CString path = L"\\views\\Extents.dat";
    // Before the first view is saved there is no file: an empty list, and nothing to say.
    EXPECT_TRUE(file.Load(path)) << "no file yet";
    EXPECT_EQ(file.GetCount(), 0);
    EXPECT_TRUE(fx.services.messages.empty());
    CString name = L"View 1";
    file.Add(PackedBox(-123.3030, -123.2530, 45.1, 45.13), name);
    CString site = L"site";
    file.Add(PackedBox(10.0545, 10.1, -33.5512, -33.5), site);
    CString site2 = L"Site_";
    file.Add(PackedBox(1, 2, 3, 4), site2);
    CString site3 = L"Site";
    file.Add(PackedBox(-0.0001, 0.0001, -0.593, -0.5), site3);
    EXPECT_EQ(site3, CString(L"Site__"));
    CString commas = L"North, east, and more";
    file.Add(PackedBox(5.3, 5.4, 6.3, 6.4), commas);
    CString next;
    file.NextDefaultName(next);
    EXPECT_EQ(next, CString(L"View 6"));
    ASSERT_TRUE(file.Save());

    const std::string text = ReadAll(Host(path));
    EXPECT_NE(text.find("[HEADER]"), std::string::npos);
    EXPECT_NE(text.find("EXTENTS_VERSION=2"), std::string::npos);
    EXPECT_NE(
        text.find("DESCRIPTION=ORVA Varira for Windows CE Extents File. Saved by ORVA Varira. Manual edits "
                  "may be lost.  Format is (-)DD.MMSSSS."),
        std::string::npos);
    EXPECT_NE(text.find("DATE=Sep 13 2010"), std::string::npos);
    EXPECT_NE(text.find("[BOX0]"), std::string::npos);
    EXPECT_NE(text.find("NAME=View 1"), std::string::npos);
    EXPECT_NE(text.find("MINX=-123.3030000"), std::string::npos);
    EXPECT_NE(text.find("MAXY=45.13000000"), std::string::npos);

    CSavedViewsFile again;
    ASSERT_TRUE(again.Load(path));
    ASSERT_EQ(again.GetCount(), file.GetCount());
    auto a = file.GetViews().begin();
    for (const CSavedView& v : again.GetViews())
    {
        EXPECT_EQ(v.m_Name, a->m_Name);
        EXPECT_NEAR(RadToSignedDms(v.m_Box.MinX()), RadToSignedDms(a->m_Box.MinX()), 1e-10);
        EXPECT_NEAR(RadToSignedDms(v.m_Box.MaxX()), RadToSignedDms(a->m_Box.MaxX()), 1e-10);
        EXPECT_NEAR(RadToSignedDms(v.m_Box.MinY()), RadToSignedDms(a->m_Box.MinY()), 1e-10);
        EXPECT_NEAR(RadToSignedDms(v.m_Box.MaxY()), RadToSignedDms(a->m_Box.MaxY()), 1e-10);
        ++a;
    }
    EXPECT_FALSE(again.IsModified());
    EXPECT_TRUE(again.Find(L"SITE__").IsValid());
    EXPECT_FALSE(again.Find(L"nowhere").IsValid());

    // Merging a file into itself adds every view again with "_" appended.
    EXPECT_EQ(again.Merge(again), 5);
    CStringArray names;
    again.GetNames(names);
    ASSERT_EQ(names.GetSize(), 10);
    EXPECT_STREQ(names[5], L"View 1_");
    // "site" meets "Site_" and "Site__" on its way (case-insensitive).
    EXPECT_STREQ(names[6], L"site___");
}

// A name read from a damaged file can hold a NUL character: it names the view up to there, and a
// name in use still gets its "_" (the search for a free name used to run for ever).
TEST_F(SavedViewsTest, NamesWithANulCharacterEndThere)
{
    CSavedViewsFile file;
    CString town = L"Town";
    file.Add(PackedBox(1, 2, 3, 4), town);
    for (const wchar_t* expected : {L"Town_", L"Town__"})
    {
        CString name(std::wstring(L"Town\0bad", 8));
        file.Add(PackedBox(1, 2, 3, 4), name);
        EXPECT_EQ(name, CString(expected));
    }
    CSavedViewsFile copy;
    EXPECT_EQ(copy.Merge(file), 3);
    EXPECT_EQ(copy.Merge(file), 3);
    EXPECT_TRUE(copy.Find(L"TOWN_____").IsValid());
}

// A file whose BOX1 is missing stops at BOX0; a version-1 INI file is not read as INI, and the
// older comma-separated file of the same name in the program folder is read instead (radians).
TEST_F(SavedViewsTest, MissingSectionsAndTheOlderForm)
{
    const CString path = L"\\views\\Extents.dat";
    WriteAll(Host(path),
             "[HEADER]\r\nEXTENTS_VERSION=2\r\n[BOX0]\r\nNAME=A\r\nMINX=1.3\r\nMAXX=2\r\nMINY=3\r\nMAXY=4\r\n"
             "[BOX2]\r\nNAME=C\r\nMINX=1\r\nMAXX=2\r\nMINY=3\r\nMAXY=4\r\n");
    CSavedViewsFile file;
    ASSERT_TRUE(file.Load(path));
    ASSERT_EQ(file.GetCount(), 1);
    EXPECT_NEAR(file.GetViews().front().m_Box.MinX(), (1.5 * 3.14159265358979323846) / 180.0, 1e-12);

    WriteAll(Host(path), "[HEADER]\r\nEXTENTS_VERSION=1\r\n[BOX0]\r\nNAME=A\r\n");
    CString folder = GetProgramFolder();
    const std::filesystem::path legacy =
        Host(folder + (folder.Right(1) == L"\\" ? L"" : L"\\") + L"Extents.dat");
    WriteAll(legacy, "1\r\nOld site,-2.15,-2.14,0.78,0.79\r\nRiver,0.1,0.2,0.3,0.4\r\n");
    ASSERT_TRUE(file.Load(path));
    ASSERT_EQ(file.GetCount(), 2);
    EXPECT_EQ(file.GetViews().front().m_Name, CString(L"Old site"));
    EXPECT_DOUBLE_EQ(file.GetViews().front().m_Box.MinX(), -2.15);
    EXPECT_DOUBLE_EQ(file.GetViews().back().m_Box.MaxY(), 0.4);
    WriteAll(legacy, "2\r\nOld,1,2,3,4\r\n");
    EXPECT_FALSE(file.Load(path)) << "an older file of another version";
    std::filesystem::remove(legacy);
}

// The dialog: Save Current View adds the current view under the default name, OK writes the
// file; opened again, selecting the view and Zoom To hand back its box; Cancel after a delete asks.
TEST_F(SavedViewsTest, DialogSavesAndZooms)
{
    CBoundingBox current = PackedBox(-75.4, -75.3, 45.2, 45.3);
    CTestDriver::OnDialog(IDD_SAVED_VIEWS,
                          [](CWnd* dlg)
                          {
                              EXPECT_EQ(CTestDriver::GetText(dlg, IDC_SV_NAME), CString(L"View 1"));
                              CTestDriver::PressButton(dlg, IDC_SV_SAVE);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("saved_views_dialog.png").c_str());
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CBoundingBox chosen;
    ASSERT_TRUE(ChooseSavedView(current, chosen));
    EXPECT_DOUBLE_EQ(chosen.MinX(), current.MinX()) << "OK keeps the current view";

    CBoundingBox other = PackedBox(1, 2, 3, 4);
    CTestDriver::OnDialog(IDD_SAVED_VIEWS,
                          [](CWnd* dlg)
                          {
                              auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_SV_LIST));
                              ASSERT_EQ(list->GetItemCount(), 1);
                              list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                 LVIS_SELECTED | LVIS_FOCUSED);
                              CTestDriver::PressButton(dlg, IDC_SV_ZOOM);
                          });
    ASSERT_TRUE(ChooseSavedView(other, chosen));
    EXPECT_NEAR(chosen.MinX(), current.MinX(), 1e-9);
    EXPECT_NEAR(chosen.MaxY(), current.MaxY(), 1e-9);

    int asked = 0;
    GetMapApp().showMessage = [&](const CString& text, UINT)
    {
        EXPECT_EQ(text, CString(L"Exit without saving changes?"));
        ++asked;
        return asked == 1 ? IDNO : IDYES;
    };
    CTestDriver::OnDialog(IDD_SAVED_VIEWS,
                          [](CWnd* dlg)
                          {
                              auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_SV_LIST));
                              list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED,
                                                 LVIS_SELECTED | LVIS_FOCUSED);
                              CTestDriver::PressButton(dlg, IDC_SV_DELETE);
                              EXPECT_EQ(list->GetItemCount(), 0);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); // No: stays open
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); // Yes: closes
                          });
    EXPECT_FALSE(ChooseSavedView(other, chosen));
    EXPECT_EQ(asked, 2);
    CSavedViewsFile file;
    ASSERT_TRUE(file.Load(CSavedViewsDlg::ViewsFilePath()));
    EXPECT_EQ(file.GetCount(), 1) << "the delete was not saved";
}

// A view that has no geographic extents (the current view cannot be converted in the zone
// settings) is not stored by Save: the dialog says so, and the list and the file stay as they
// were.
TEST_F(SavedViewsTest, AViewWithoutExtentsIsNotSaved)
{
    std::vector<CString> said;
    GetMapApp().showMessage = [&](const CString& text, UINT)
    {
        said.push_back(text);
        return IDOK;
    };
    CBoundingBox nowhere;
    nowhere.Invalidate();
    CTestDriver::OnDialog(IDD_SAVED_VIEWS,
                          [](CWnd* dlg)
                          {
                              auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_SV_LIST));
                              CTestDriver::PressButton(dlg, IDC_SV_SAVE);
                              EXPECT_EQ(list->GetItemCount(), 0) << "an invalid view was listed";
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CBoundingBox chosen;
    EXPECT_TRUE(ChooseSavedView(nowhere, chosen));
    // The file did not exist: opening the dialog shows an empty list without a word, then Save
    // refuses.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], CString(L"This view has no place in the current zone settings and cannot be used."));
    CSavedViewsFile file;
    file.Load(CSavedViewsDlg::ViewsFilePath());
    EXPECT_EQ(file.GetCount(), 0);
    EXPECT_EQ(ReadAll(Host(CSavedViewsDlg::ViewsFilePath())).find("NAN"), std::string::npos);
}

// Merge File... picks the other views file in the program's own file dialog, starting in the data
// folder; its views join the list (a name in use gets "_") and the count is reported. Cancelling
// the file dialog changes nothing.
TEST_F(SavedViewsTest, MergeFilePicksTheFileInTheProgramsDialog)
{
    CSavedViewsFile other;
    CString a = L"Gate", b = L"View 1";
    other.Add(PackedBox(1, 2, 3, 4), a);
    other.Add(PackedBox(5, 6, 7, 8), b);
    ASSERT_TRUE(other.Write(L"\\views\\Other.dat"));
    std::vector<CString> told;
    GetMapApp().showMessage = [&](const CString& text, UINT)
    {
        told.push_back(text);
        return IDOK;
    };
    for (const bool pick : {false, true})
    {
        SCOPED_TRACE(pick ? "picked" : "cancelled");
        told.clear();
        CString folder;
        std::vector<CString> names;
        CTestDriver::OnDialog(IDD_SAVED_VIEWS,
                              [&](CWnd* dlg)
                              {
                                  CTestDriver::PressButton(dlg, IDC_SV_SAVE); // "View 1"
                                  CTestDriver::OnDialog(
                                      IDD_FILE_DIALOG,
                                      [&](CWnd* f)
                                      {
                                          folder = static_cast<CFileDialogCE2*>(f)->m_strFolder;
                                          if (!pick)
                                          {
                                              f->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                              return;
                                          }
                                          CTestDriver::SetText(f, IDC_FILE_NAME, L"Other.dat");
                                          CTestDriver::PressButton(f, IDC_FILE_OK);
                                      });
                                  CTestDriver::PressButton(dlg, IDC_SV_MERGE);
                                  auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_SV_LIST));
                                  for (int i = 0; i < list->GetItemCount(); ++i)
                                      names.push_back(list->GetItemText(i, 0));
                                  dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CBoundingBox chosen;
        ASSERT_TRUE(ChooseSavedView(PackedBox(9, 10, 11, 12), chosen));
        EXPECT_EQ(std::wstring(folder.TrimRight(L'\\').GetString()), std::wstring(L"\\views"));
        const auto merged = std::count(told.begin(), told.end(), CString(L"2 records merged."));
        if (pick)
        {
            EXPECT_EQ(names, (std::vector<CString>{L"View 1", L"Gate", L"View 1_"}));
            EXPECT_EQ(merged, 1);
        }
        else
        {
            EXPECT_EQ(names, std::vector<CString>{L"View 1"});
            EXPECT_EQ(merged, 0);
        }
        std::filesystem::remove(Host(CSavedViewsDlg::ViewsFilePath()));
    }
}

// Views without a box to zoom to (kept by an earlier build, or in a package's file): Zoom To says
// why and the dialog stays open; Merge takes only the views with a box and says how many it left
// out. A file that is there but cannot be read is still reported.
TEST_F(SavedViewsTest, ViewsWithoutABoxAreNeitherZoomedToNorMerged)
{
    const std::string header = "[HEADER]\nEXTENTS_VERSION=2\n";
    // BOX0 has its minimum east of its maximum, BOX1 no extents at all, BOX2 a box.
    WriteAll(Host(CSavedViewsDlg::ViewsFilePath()),
             header + "[BOX0]\nNAME=Reversed\nMINX=-75.3\nMAXX=-75.4\nMINY=45.2\nMAXY=45.3\n" +
                 "[BOX1]\nNAME=Point\n[BOX2]\nNAME=Good\nMINX=-75.4\nMAXX=-75.3\nMINY=45.2\nMAXY=45.3\n");
    WriteAll(Host(L"\\views\\Package.dat"), header + "[BOX0]\nNAME=Flat\nMINX=1\nMAXX=2\nMINY=3\nMAXY=3\n" +
                                                "[BOX1]\nNAME=Site\nMINX=1\nMAXX=2\nMINY=3\nMAXY=4\n");
    std::vector<CString> said;
    GetMapApp().showMessage = [&](const CString& text, UINT)
    {
        said.push_back(text);
        return IDOK;
    };
    std::vector<CString> names;
    bool stayed = false;
    CTestDriver::OnDialog(
        IDD_SAVED_VIEWS,
        [&](CWnd* dlg)
        {
            auto* list = static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_SV_LIST));
            ASSERT_EQ(list->GetItemCount(), 3);
            for (int row : {0, 1})
            {
                list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                CTestDriver::PressButton(dlg, IDC_SV_ZOOM);
            }
            stayed = ::IsWindow(dlg->m_hWnd) && dlg->IsWindowVisible();
            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                  [](CWnd* f)
                                  {
                                      CTestDriver::SetText(f, IDC_FILE_NAME, L"Package.dat");
                                      CTestDriver::PressButton(f, IDC_FILE_OK);
                                  });
            CTestDriver::PressButton(dlg, IDC_SV_MERGE);
            for (int i = 0; i < list->GetItemCount(); ++i)
                names.push_back(list->GetItemText(i, 0));
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
    CBoundingBox chosen;
    ASSERT_TRUE(ChooseSavedView(PackedBox(9, 10, 11, 12), chosen));
    EXPECT_TRUE(stayed);
    const CString noBox = L"This view has no valid extents and cannot be zoomed to.";
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], noBox);
    EXPECT_EQ(said[1], noBox);
    EXPECT_EQ(said[2], CString(L"1 records merged.\n1 records without valid extents were left out."));
    EXPECT_EQ(names, (std::vector<CString>{L"Reversed", L"Point", L"Good", L"Site"}));

    // A file that is there and does not read is said.
    WriteAll(Host(L"\\views\\Broken.dat"), "not a views file");
    CSavedViewsFile broken;
    EXPECT_FALSE(broken.Load(L"\\views\\Broken.dat"));
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[3], CString(L"Cannot read saved extents file."));
}
