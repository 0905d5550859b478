// The layer database: loading the information files, the filters, navigation and deletion, units
// and coordinate systems written to many files (a file that cannot be written keeps its old value
// on record too), the layer-file search, and the Options dialog through the test driver.
#include "BasemapObjectUtil.h"

#include "basemap/CLayerDatabase.h"
#include "basemap/CLayerInfoFile.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/FileHelpers.h"
#include "res/BasemapRes.h"

#include "ui/TestDriver.h"
#include "ui/WinApp.h"

using namespace bmtest;

namespace
{
struct DbFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    CLayerDatabase db;

    void SetUp() override
    {
        TestMainWindow();
        fs::remove_all(Root() / "Storage" / "Bli");
        SetOptions(false, 0, 0, 0, false, false);
    }
    static void SetOptions(bool use, int view, int cs, int list, bool autoFind, bool size)
    {
        CLayerFindOptions o;
        o.m_UseFilter = use;
        o.m_ViewFilter = view;
        o.m_CoordSysFilter = cs;
        o.m_ListFilter = list;
        o.m_AutoFind = autoFind;
        o.m_SizeMatch = size;
        o.Save();
    }
    // An information file for a basemap file (which need not exist) with a coordinate system:
    // 0 none, 1 latitude/longitude, 2 a named system.
    static void MakeInfo(const wchar_t* basemapPath, int coordSys, const CString& name = L"UTM 10")
    {
        CLayerInfoFile file(basemapPath, true);
        ASSERT_TRUE(file.WriteLinearUnits(7));
        CCoordSysRef cs;
        if (coordSys == 1)
        {
            cs.m_bLatLon = true;
            cs.m_bValid = true;
        }
        else if (coordSys == 2)
            cs.SetName(name);
        if (coordSys)
        {
            ASSERT_TRUE(file.WriteCoordSys(cs));
        }
        ASSERT_TRUE(file.WriteString(BLI_FILE_NAME, basemapPath));
    }
    std::vector<std::string> Visit()
    {
        std::vector<std::string> names;
        if (!db.GetCurrent())
            return names;
        do
            names.push_back(Narrow(GetFileNameFromPath(db.GetCurrent()->m_strInfoPath)));
        while (db.MoveNext());
        return names;
    }
};
} // namespace

TEST_F(DbFixture, FilterOffShowsEveryRecordInNameOrder)
{
    MakeInfo(L"\\d\\b.shp", 0);
    MakeInfo(L"\\d\\A.shp", 2);
    MakeInfo(L"\\d\\c.mif", 1);
    db.Load();
    EXPECT_TRUE(db.IsLoaded());
    EXPECT_EQ(db.GetRecordCount(), 3);
    EXPECT_EQ(db.GetFilteredCount(), 3);
    EXPECT_EQ(Visit(), (std::vector<std::string>{"A_SHP.bli", "b_SHP.bli", "c_MIF.bli"}));
    EXPECT_EQ(db.GetCurrentIndex(), 3);
    EXPECT_TRUE(db.MovePrev());
    EXPECT_EQ(db.GetCurrentIndex(), 2);
}

TEST_F(DbFixture, CoordinateSystemAndListFilters)
{
    MakeInfo(L"\\d\\none.shp", 0);
    MakeInfo(L"\\d\\geo.shp", 1);
    MakeInfo(L"\\d\\utm.shp", 2, L"UTM 10");
    MakeInfo(L"\\d\\other.shp", 2, L"Other");
    // "Current" (the program's system is UTM 10 here): lat/lon passes too.
    struct CurrentCs : CTestBasemapServices
    {
        bool GetCoordSysSetting(CCoordSysRef& s) override
        {
            s.SetName(L"UTM 10");
            return true;
        }
    } cs;
    SetBasemapServices(&cs);
    SetOptions(true, 0, 1, 0, false, false);
    db.Load();
    EXPECT_EQ(db.GetFilteredCount(), 2);
    EXPECT_EQ(Visit(), (std::vector<std::string>{"geo_SHP.bli", "utm_SHP.bli"}));
    SetOptions(true, 0, 2, 0, false, false);
    db.ApplyFilter();
    db.MoveFirst();
    EXPECT_EQ(Visit(), (std::vector<std::string>{"none_SHP.bli"}));
    // "Is In" without a basemap: every record; with one, its layers only.
    SetOptions(true, 0, 0, 2, false, false);
    db.ApplyFilter();
    EXPECT_EQ(db.GetFilteredCount(), 4);
    db.m_Basemap = &basemap;
    basemap.NewLayer()->SetFullPath(L"\\d\\utm.shp");
    db.ApplyFilter();
    db.MoveFirst();
    EXPECT_EQ(Visit(), (std::vector<std::string>{"utm_SHP.bli"}));
    SetOptions(true, 0, 0, 1, false, false);
    db.ApplyFilter();
    EXPECT_EQ(db.GetFilteredCount(), 3);
    // Without an active map control the view filter compares with an empty box.
    SetOptions(true, 1, 0, 0, false, false);
    db.ApplyFilter();
    EXPECT_EQ(db.GetFilteredCount(), 0);
    SetBasemapServices(&services.services);
}

TEST_F(DbFixture, DeletingRecords)
{
    for (const wchar_t* p : {L"\\d\\a.shp", L"\\d\\b.shp", L"\\d\\c.shp", L"\\d\\d.shp"})
        MakeInfo(p, 0);
    db.Load();
    // The first: the new first becomes current.
    db.DeleteCurrent();
    EXPECT_EQ(db.GetFilteredCount(), 3);
    EXPECT_EQ(Narrow(GetFileNameFromPath(db.GetCurrent()->m_strInfoPath)), "b_SHP.bli");
    // A later one: the previous becomes current.
    db.MoveNext();
    db.MoveNext();
    db.DeleteCurrent();
    EXPECT_EQ(Narrow(GetFileNameFromPath(db.GetCurrent()->m_strInfoPath)), "c_SHP.bli");
    EXPECT_EQ(db.GetCurrentIndex(), 2);
    // Delete the files of all shown records.
    db.DeleteFiltered();
    EXPECT_EQ(db.GetRecordCount(), 0);
    EXPECT_EQ(db.GetFilteredCount(), 0);
    EXPECT_EQ(db.GetCurrent(), nullptr);
    EXPECT_FALSE(fs::exists(Root() / "Storage" / "Bli" / "b_SHP.bli"));
    // The only shown record (the files of the records removed one by one are the caller's).
    fs::remove_all(Root() / "Storage" / "Bli");
    MakeInfo(L"\\d\\z.shp", 0);
    db.Load();
    db.DeleteCurrent();
    EXPECT_EQ(db.GetFilteredCount(), 0);
    EXPECT_EQ(db.GetCurrent(), nullptr);
}

// A file that cannot be written keeps its old units on record; the others take the new ones.
TEST_F(DbFixture, UnitsKeptWhereTheWriteFailed)
{
    MakeInfo(L"\\d\\a.shp", 0);
    MakeInfo(L"\\d\\b.shp", 0);
    db.Load();
    {
        // Another holder keeps b's file open exclusively.
        CLayerInfoFile holder(L"\\d\\b.shp", true);
        ASSERT_TRUE(holder.OpenForRead());
        EXPECT_FALSE(db.SetUnits(2));
    }
    EXPECT_EQ(db.GetRecord(0)->m_nUnits, 2);
    EXPECT_EQ(db.GetRecord(1)->m_nUnits, 7);
    CLayerInfoFile check(L"\\d\\a.shp", true);
    int32_t units = 0;
    ASSERT_TRUE(check.GetLinearUnits(units));
    EXPECT_EQ(units, 2);
    EXPECT_EQ(db.GetCurrent(), nullptr);
    check.Close();
    CCoordSysRef geo;
    geo.m_bLatLon = true;
    geo.m_bValid = true;
    EXPECT_TRUE(db.SetCoordSys(geo));
    EXPECT_TRUE(db.GetRecord(1)->m_CoordSys.m_bLatLon);
}

TEST_F(DbFixture, UnitsAndCoordinateSystemNotReportedWhenTheCardIsFull)
{
    MakeInfo(L"\\d\\full.shp", 0);
    db.Load();
    CCoordSysRef geo;
    geo.m_bLatLon = true;
    geo.m_bValid = true;
    {
        // Not even the smallest compound file can be written.
        FileSizeLimit full(256);
        EXPECT_FALSE(db.SetUnits(2));
        EXPECT_FALSE(db.SetCoordSys(geo));
    }
    EXPECT_EQ(db.GetRecord(0)->m_nUnits, 7);
    EXPECT_FALSE(db.GetRecord(0)->m_CoordSys.m_bLatLon);
    CLayerInfoFile check(L"\\d\\full.shp", true);
    int32_t units = 0;
    ASSERT_TRUE(check.GetLinearUnits(units));
    EXPECT_EQ(units, 7);
}

TEST_F(DbFixture, LayerFilesFoundInTheSearchFolders)
{
    const std::wstring one = Folder("find1"), two = Folder("find2");
    WriteBytes(Host(one) / "roads.shp", std::vector<unsigned char>(100, 0));
    WriteBytes(Host(two) / "ROADS.SHP", std::vector<unsigned char>(50, 0));
    MakeInfo(L"\\elsewhere\\roads.shp", 0);
    {
        CLayerInfoFile file(L"\\elsewhere\\roads.shp", true);
        ASSERT_TRUE(file.WriteInt(BLI_FILE_SIZE, 100));
    }
    CFolderList folders;
    folders.Load(L"Lyr");
    CStringArray list;
    list.Add(one.c_str());
    list.Add(two.c_str());
    list.Add(one.c_str());
    folders.SetFolders(list, one.c_str(), false);
    folders.Save();
    db.Load();
    EXPECT_EQ(db.FindLayerFiles(), 2);
    CStringArray found;
    db.GetFoundFiles(found);
    ASSERT_EQ(found.GetSize(), 2);
    EXPECT_EQ(Narrow(found[0]), Narrow((one + L"roads.shp").c_str()));
    SetOptions(false, 0, 0, 0, false, true);
    db.ApplyFilter();
    db.MoveFirst();
    EXPECT_EQ(db.FindLayerFiles(), 1) << "the other size is left out";
    CLayerDatabase empty;
    EXPECT_EQ(empty.FindLayerFiles(), 0);
}

TEST_F(DbFixture, OptionsDialogStoresTheFilter)
{
    EnsureBasemapResources();
    SetOptions(false, 0, 0, 0, false, false);
    CTestDriver::Reset();
    CTestDriver::OnDialog(IDD_BLI_OPTIONS,
                          [](CWnd* dlg)
                          {
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_BLI_DATE)->IsWindowVisible());
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_USE_FILTER))->SetCheck(1);
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_VIEW_ANY))->SetCheck(0);
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_VIEW_ENCLOSE))->SetCheck(1);
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_CS_ANY))->SetCheck(0);
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_CS_NOT_SET))->SetCheck(1);
                              static_cast<CButton*>(dlg->GetDlgItem(IDC_BLI_SIZE_MATCH))->SetCheck(1);
                              CTestDriver::SaveSnapshot(dlg, SnapshotPath("basemap_layer_find_options.png").string().c_str());
                              dlg->SendMessage(WM_COMMAND, IDOK);
                          });
    CTestDriver::Arm();
    CLayerFindOptionsDlg dlg(&TestMainWindow());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CTestDriver::Reset();
    CTestDriver::Arm();
    CLayerFindOptions o;
    o.Load();
    EXPECT_TRUE(o.m_UseFilter);
    EXPECT_EQ(o.m_ViewFilter, 2);
    EXPECT_EQ(o.m_CoordSysFilter, 2);
    EXPECT_EQ(o.m_ListFilter, 0);
    EXPECT_TRUE(o.m_SizeMatch);
    EXPECT_FALSE(o.m_AutoFind);
}
