// The MIF/MID export: a project of point, line and area features exported through the "MIF
// export" dialog driven as the user drives it (check marks, properties, the save dialog), the
// files read back by ogrinfo and by the MIF driver; values written by column and quoted; the MID
// name; a write that fails.
#include "FmtTestUtil.h"

#include "basemap/CMifExportDlg.h"
#include "basemap/CMifExporter.h"
#include "basemap/MifExportRes.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/FoundationRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace fmttest;

namespace
{
// Point records hold longitude and latitude in radians, while the test data is written in degrees;
// multiplying by this converts them.
const double kDeg = 3.14159265358979323846 / 180.0;

// One attribute value for AddFeature. The kind decides which of the last two fields matters: text
// and menu rows fill text and leave number 0, number rows pass an empty text and fill number.
struct Attr
{
    const wchar_t* name;
    int kind;
    const wchar_t* text;
    double number;
};

// Builds one feature and files it in the document under its id. Ids must differ between calls,
// since a second use would replace the pointer already in the map. Points are given in degrees,
// longitude first; an empty list makes a feature without points. Every other point value is
// derived from the id, so the tests can compute what to expect.
CUdfFeatureRecord* AddFeature(COrvaFieldDoc& doc, uint32_t id, const wchar_t* name, int kind,
                              const std::vector<Attr>& values,
                              const std::vector<std::pair<double, double>>& lonLat)
{
    // The document's model owns it once it is in the map below.
    auto* f = MakeUdfRecord<CUdfFeatureRecord>().release();
    f->SetId(CFeatureId(id));
    f->m_strName = name;
    f->m_nKind = kind;
    for (const Attr& a : values)
    {
        auto* r = new CUdfAttributeRecord;
        r->SetFeatureId(CFeatureId(id));
        r->m_strName = a.name;
        r->m_nValueKind = a.kind;
        r->m_strValue = a.text;
        r->m_dValue = a.number;
        r->m_nDecimals = 3;
        f->m_Attributes.AddTail(r);
    }
    // Point ids are the feature id times 100 plus a count from 1: feature 1 starts at 101 with the
    // name P101, and feature 6 at 601. Ids stay unique as long as a feature has fewer than 100
    // points.
    uint32_t pointId = id * 100;
    for (const auto& p : lonLat)
    {
        auto* r = MakeUdfRecord<CUdfPointRecord>().release();
        r->SetFeatureId(CFeatureId(id));
        r->m_nPointId = CPointId(++pointId);
        r->m_strName.Format(L"P%u", pointId);
        r->m_dLongitude = p.first * kDeg;
        r->m_dLatitude = p.second * kDeg;
        // Fractions of a quarter and a half are exact in binary, so the read-back values can be
        // compared without a tolerance: feature 1 has height 401.25 and feature 2 has deviation
        // 1.0.
        r->m_dHeight = 400.25 + id;
        r->m_dStdDev = 0.5 * id;
        // Two different qualities, so that the status text is checked for more than one code: 8 is
        // expected back as "Post-Processed" and 2 as "Corrected GPS".
        r->m_nQuality = id == 1 ? 8 : 2;
        r->m_tTime = 1700000000 + id;
        f->m_Points.AddTail(r);
    }
    doc.m_Features[CFeatureId(id)] = f;
    return f;
}

// Trees (points) with a missing middle attribute and values with tabs and quotes, a road (line),
// a lot (area), and a tree logged without any point.
void FillProject(COrvaFieldDoc& doc)
{
    AddFeature(doc, 1, L"Tree", UDF_KIND_POINT,
               {{L"Species", UDF_VALUE_TEXT, L"Oak \"old\"", 0},
                {L"Height m", UDF_VALUE_NUMBER, L"", 12.5},
                {L"Note/Info", UDF_VALUE_TEXT, L"a\tb, c", 0}},
               {{8.5, 47.25}});
    AddFeature(
        doc, 2, L"Tree", UDF_KIND_POINT,
        {{L"Species", UDF_VALUE_TEXT, L"Ash", 0}, {L"Note/Info", UDF_VALUE_TEXT, L"\u20AC1 \u2013 x", 0}},
        {{8.6, 47.3}});
    AddFeature(doc, 3, L"Road", UDF_KIND_LINE, {{L"Surface", UDF_VALUE_MENU, L"Gravel", 0}},
               {{8.0, 47.0}, {8.1, 47.05}, {8.2, 47.0}});
    // The empty owner checks the narrowest text column, and the ring is given open, with three
    // corners and no repeated first point.
    AddFeature(doc, 4, L"Lot", UDF_KIND_AREA, {{L"Owner", UDF_VALUE_TEXT, L"", 0}},
               {{7.0, 46.0}, {7.1, 46.0}, {7.1, 46.1}});
    AddFeature(doc, 5, L"Tree", UDF_KIND_POINT, {{L"Species", UDF_VALUE_TEXT, L"Fir", 0}}, {});
    // Attributes in another order: the values still land in their columns.
    AddFeature(doc, 6, L"Tree", UDF_KIND_POINT,
               {{L"Note/Info", UDF_VALUE_TEXT, L"last", 0},
                {L"Height m", UDF_VALUE_NUMBER, L"", 3.25},
                {L"Species", UDF_VALUE_TEXT, L"Elm", 0}},
               {{8.7, 47.35}});
}

// Reads the raw bytes without newline translation, so the tests can check for the CR LF line ends.
std::string ReadText(const fs::path& path)
{
    const std::vector<unsigned char> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Drives the save dialog: types the name and presses OK.
void AnswerSaveDialog(const wchar_t* name)
{
    // This only registers the handler; it runs later, when the dialog opens. The name is captured
    // as a pointer, so it must outlive this call, as the string literals passed here do.
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [name](CWnd* w)
                          {
                              auto* d = static_cast<CFileDialogCE2*>(w);
                              CString title;
                              d->GetWindowText(title);
                              EXPECT_EQ(title, CString(L"Save As"));
                              CTestDriver::SetText(w, IDC_FILE_NAME, name);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                              CTestDriver::DispatchPending();
                          });
}
} // namespace

// DoModal does not return until the dialog closes, so everything the user would do is queued
// beforehand as a handler that runs inside it. The files are examined only after that.
TEST(MifExport, DialogExportsPointsReadBackByOgrinfoAndTheDriver)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    CWnd& main = TestMainWindow();
    const std::wstring folder = Folder("mifexp");
    COrvaFieldDoc doc;
    FillProject(doc);
    CTestDriver::Reset();
    CTestDriver::OnDialog(
        IDD_MIF_EXPORT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CMifExportDlg*>(w);
            CString caption;
            dlg->GetWindowText(caption);
            EXPECT_EQ(caption, CString(L"MIF export"));
            // Types sorted, the first preselected; the coordinate format fixed to Lat / Lon.
            CComboBox& types = dlg->m_CoordPage.m_cbFeatureType;
            // Four trees, a road and a lot share three distinct names. An ASSERT in this handler
            // leaves only the lambda, so a failure skips the remaining steps, including the IDOK
            // that exports.
            ASSERT_EQ(types.GetCount(), 3);
            CString text;
            types.GetLBText(0, text);
            EXPECT_EQ(text, CString(L"Lot"));
            EXPECT_EQ(types.GetCurSel(), 0);
            EXPECT_EQ(dlg->m_CoordPage.IsDlgButtonChecked(IDC_MIF_LATLON), 1u);
            EXPECT_FALSE(dlg->m_CoordPage.GetDlgItem(IDC_MIF_LATLON)->IsWindowEnabled());
            EXPECT_FALSE(dlg->m_CoordPage.GetDlgItem(IDC_MIF_NORTHING_EASTING)->IsWindowVisible());
            CTestDriver::SaveSnapshot(dlg, SnapshotPath("mif_export_features.png").string().c_str());
            // Properties of a line/area type: the point boxes are disabled.
            dlg->m_Tabs.SelectPage(1);
            CMifPropertiesPage& props = dlg->m_PropertiesPage;
            EXPECT_FALSE(props.GetDlgItem(IDC_MIF_ELEVATION)->IsWindowEnabled());
            // Choose the Tree type: the boxes are enabled; tick some.
            types.SetCurSel(types.FindStringExact(-1, L"Tree"));
            // SetCurSel sends no CBN_SELCHANGE, so the notification is sent by hand; without it
            // the properties page would still be in its state for the Lot type. SendMessage
            // returns after it is handled, so the next check sees the result.
            dlg->m_CoordPage.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MIF_FEATURE_TYPE, CBN_SELCHANGE),
                                         reinterpret_cast<LPARAM>(types.m_hWnd));
            EXPECT_TRUE(props.GetDlgItem(IDC_MIF_ELEVATION)->IsWindowEnabled());
            // Seven properties are ticked here. With the three checked attributes they make the 10
            // columns expected in the header.
            for (int id : {IDC_MIF_FEATURE_ID, IDC_MIF_FEATURE_NAME, IDC_MIF_POINT_NAME,
                           IDC_MIF_LOGGING_STATUS, IDC_MIF_RMS_ERROR, IDC_MIF_ELEVATION, IDC_MIF_POINT_ID})
                CTestDriver::PressButton(&props, id);
            CTestDriver::SaveSnapshot(dlg, SnapshotPath("mif_export_properties.png").string().c_str());
            // Attributes: every one checked; a double tap excludes one, a second includes it.
            dlg->m_Tabs.SelectPage(2);
            CMifAttributesPage& attrs = dlg->m_AttributesPage;
            std::vector<CString> names = attrs.GetCheckedNames();
            ASSERT_EQ(names.size(), 3u);
            // The first item is enough, whichever attribute it shows: it is switched off and on
            // again, so all three stay in the export.
            HTREEITEM species = attrs.m_Tree.GetRootItem();
            RECT rc{};
            // TRUE asks for the rectangle of the item's text alone, so the tap lands on the label
            // and not on the check box.
            ASSERT_TRUE(attrs.m_Tree.GetItemRect(species, &rc, TRUE));
            const POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            CTestDriver::DoubleTap(&attrs.m_Tree, centre);
            CTestDriver::DispatchPending();
            EXPECT_FALSE(attrs.m_Tree.GetCheck(species));
            CTestDriver::SaveSnapshot(dlg, SnapshotPath("mif_export_attributes.png").string().c_str());
            CTestDriver::DoubleTap(&attrs.m_Tree, centre);
            CTestDriver::DispatchPending();
            EXPECT_TRUE(attrs.m_Tree.GetCheck(species));
            // The answer has to be registered before IDOK is sent, because the save dialog runs
            // modally inside that SendMessage.
            AnswerSaveDialog(L"trees.mif");
            // The bare file name typed in the save dialog is resolved against this folder, which
            // puts the files where the checks below look for them.
            dlg->m_strInitialFolder = CString(folder.c_str());
            dlg->SendMessage(WM_COMMAND, IDOK);
        });
    CTestDriver::Arm();
    {
        CMifExportDlg dlg(&main, &doc);
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
    CTestDriver::Arm();

    const std::wstring mif = folder + L"trees.mif";
    const std::string header = ReadText(Host(mif));
    EXPECT_NE(header.find("Columns 10\r\n"), std::string::npos) << header;
    // Characters such as the space in "Height m" and the slash in "Note/Info" become underscores
    // in column names.
    EXPECT_NE(header.find("Height_m float\r\n"), std::string::npos);
    // Width is the longest value in characters, not UTF-8 bytes: both notes have 6 characters,
    // although the one with the euro sign and dash would take 10 bytes in UTF-8.
    EXPECT_NE(header.find("Note_Info char(6)\r\n"), std::string::npos);
    // The longest species, Oak "old", has 9 characters with its two quotes; the doubling of quotes
    // in the MID file does not count.
    EXPECT_NE(header.find("Species char(9)\r\n"), std::string::npos);
    // ogrinfo: three points (the tree without a point is not exported), lon/lat to 1e-6, every
    // value in its column.
    const std::vector<OgrFeature> gdal = OgrInfoFeatures(mif);
    ASSERT_EQ(gdal.size(), 3u);
    const double lonLat[3][2] = {{8.5, 47.25}, {8.6, 47.3}, {8.7, 47.35}};
    for (size_t i = 0; i < 3; ++i)
    {
        ASSERT_EQ(gdal[i].parts.size(), 1u);
        EXPECT_NEAR(gdal[i].parts[0][0].first, lonLat[i][0], 1e-6);
        EXPECT_NEAR(gdal[i].parts[0][0].second, lonLat[i][1], 1e-6);
    }
    // Looks a value up by column name, so the checks do not depend on column order. An absent
    // column gives a marker text that fails the comparison, or makes std::stod throw, which also
    // fails the test.
    auto value = [&gdal](size_t i, const std::string& name)
    {
        for (const auto& [n, v] : gdal[i].values)
            if (n == name)
                return v;
        return std::string("<missing>");
    };
    EXPECT_EQ(value(0, "Species"), "Oak \"old\"");
    EXPECT_EQ(value(0, "Note_Info"), "a\tb, c");
    EXPECT_DOUBLE_EQ(std::stod(value(0, "Height_m")), 12.5);
    EXPECT_EQ(value(1, "Species"), "Ash");
    EXPECT_DOUBLE_EQ(std::stod(value(1, "Height_m")), 0.0); // missing: 0 in its own column
    // The euro sign and the dash are Windows-1252 characters, the file's character set.
    EXPECT_EQ(value(1, "Note_Info"), "\u20AC1 \u2013 x");
    EXPECT_EQ(value(2, "Species"), "Elm");
    EXPECT_EQ(value(2, "Note_Info"), "last");
    EXPECT_EQ(value(2, "Feature_ID"), "6");
    EXPECT_EQ(value(0, "Feature_Name"), "Tree");
    EXPECT_EQ(value(0, "Point_Name"), "P101");
    EXPECT_EQ(value(0, "Logging_Status"), "Post-Processed");
    EXPECT_DOUBLE_EQ(std::stod(value(1, "RMS_Error")), 1.0);
    EXPECT_DOUBLE_EQ(std::stod(value(0, "Elevation")), 401.25);
    EXPECT_EQ(value(2, "Point_ID"), "601");

    // The files load again through the MIF driver.
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, mif));
    ASSERT_EQ(Elements(layer).size(), 3u);
    // Rows of the driver's table count from 1, while the ogrinfo list counts from 0: row 1 is
    // feature 1, row 2 is feature 2 and row 3 is feature 6.
    EXPECT_EQ(Value(*layer.m_AttrTable, 1, "Note_Info"), "a\tb, c");
    EXPECT_EQ(Value(*layer.m_AttrTable, 2, "Height_m"), "0");
    CString note;
    ASSERT_TRUE(layer.m_AttrTable->FormatValue(note, 2, L"Note_Info"));
    EXPECT_EQ(note, CString(L"\u20AC1 \u2013 x"));
    EXPECT_EQ(Value(*layer.m_AttrTable, 3, "Logging_Status"), "Corrected GPS");
}

// The logging time is a date column: GDAL reads the day each point was logged (local time, as
// the date tool gives it).
TEST(MifExport, LoggingTimeIsADateGdalReads)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring folder = Folder("mifdate");
    COrvaFieldDoc doc;
    FillProject(doc);
    CMifExporter trees;
    trees.m_bLoggingTime = true;
    ASSERT_TRUE(trees.Export((folder + L"trees.mif").c_str(), L"Tree", {}, &doc));
    const std::vector<OgrFeature> gdal = OgrInfoFeatures(folder + L"trees.mif");
    ASSERT_EQ(gdal.size(), 3u);
    // The trees that have a point, in the order they are exported; tree 5 has none and is left
    // out.
    const int ids[3] = {1, 2, 6};
    for (size_t i = 0; i < 3; ++i)
    {
        std::string expected;
        // The expected day is computed at run time because it depends on the time zone: these
        // times fall at about 22:13 UTC, so a zone two hours ahead is already on the next day.
        if (FILE* p = popen(("date -d @" + std::to_string(1700000000 + ids[i]) + " +%Y/%m/%d").c_str(), "r"))
        {
            char buf[64] = {};
            if (fgets(buf, sizeof buf, p))
                expected = std::string(buf, strcspn(buf, "\n"));
            pclose(p);
        }
        // An empty string means that the date command could not be run or printed nothing;
        // stopping here keeps that apart from a wrong export.
        ASSERT_FALSE(expected.empty());
        std::string got = "<missing>";
        for (const auto& [n, v] : gdal[i].values)
            if (n == "Logging_Time")
                got = v;
        EXPECT_EQ(got, expected) << i;
    }
}

TEST(MifExport, LinesAreasNamesPathsAndWriteFailures)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    TestMainWindow();
    const std::wstring folder = Folder("mifexp2");
    COrvaFieldDoc doc;
    FillProject(doc);
    // A line type with point properties chosen writes no point columns.
    CMifExporter lines;
    lines.m_bElevation = true;
    lines.m_bFeatureId = true;
    ASSERT_TRUE(lines.Export((folder + L"roads.mif").c_str(), L"Road", {L"Surface"}, &doc));
    const std::string roads = ReadText(Host(folder + L"roads.mif"));
    // The two columns are the feature ID and Surface: the ID applies to a line as well, while the
    // elevation belongs to single points and is dropped.
    EXPECT_NE(roads.find("Columns 2\r\n"), std::string::npos) << roads;
    EXPECT_EQ(roads.find("Elevation"), std::string::npos);
    CMifExporter areas;
    ASSERT_TRUE(areas.Export((folder + L"lots.mif").c_str(), L"Lot", {L"Owner"}, &doc));
    // The MID file sits beside it with the extension replaced in its own case.
    EXPECT_TRUE(fs::exists(Host(folder + L"lots.mid")));
    // An empty value still gets a width of 1, as a column of width 0 could hold nothing.
    EXPECT_NE(ReadText(Host(folder + L"lots.mif")).find("Owner char(1)\r\n"), std::string::npos);
    const std::vector<OgrFeature> gdal = OgrInfoFeatures(folder + L"lots.mif");
    ASSERT_EQ(gdal.size(), 1u);
    EXPECT_EQ(gdal[0].geometryType, "POLYGON");
    ASSERT_EQ(gdal[0].parts.size(), 1u);
    // Index 2 is the last corner passed in, checked by position because the polygon read back may
    // repeat its first point at the end.
    EXPECT_NEAR(gdal[0].parts[0][2].first, 7.1, 1e-6);
    EXPECT_NEAR(gdal[0].parts[0][2].second, 46.1, 1e-6);
    const std::vector<OgrFeature> road = OgrInfoFeatures(folder + L"roads.mif");
    ASSERT_EQ(road.size(), 1u);
    EXPECT_EQ(road[0].geometryType, "LINESTRING");
    EXPECT_EQ(road[0].parts[0].size(), 3u);

    // Names and paths.
    EXPECT_EQ(CMifExporter::SafeName(L"Tree height/m: 2"), CString(L"Tree_height_m__2"));
    // Only the ending of the whole path is replaced, so a folder that itself ends in .mif keeps
    // its name. A path with another extension gives an empty string.
    EXPECT_EQ(CMifExporter::MidPathOf(L"\\Data.mif\\x.mif"), CString(L"\\Data.mif\\x.mid"));
    EXPECT_EQ(CMifExporter::MidPathOf(L"\\a\\X.MIF"), CString(L"\\a\\X.MID"));
    EXPECT_EQ(CMifExporter::MidPathOf(L"\\a\\x.txt"), CString());
    // Inner quotes are doubled, and a CR LF pair becomes a single space, because a line break in a
    // value would split the MID record.
    EXPECT_EQ(CMifExporter::QuoteValue(L"say \"hi\"\r\nbye"), CString(L"\"say \"\"hi\"\" bye\""));
    CMifExporter refused;
    EXPECT_FALSE(refused.Export(L"", L"Road", {}, &doc));
    EXPECT_FALSE(refused.Export((folder + L"x.txt").c_str(), L"Road", {}, &doc));
    // No feature of the name: the two header lines only.
    CMifExporter nothing;
    ASSERT_TRUE(nothing.Export((folder + L"none.mif").c_str(), L"Nothing", {}, &doc));
    EXPECT_EQ(ReadText(Host(folder + L"none.mif")), "Version 2\r\nCharset \"WindowsLatin1\"\r\n");

    // A write that fails (the file size limit) is reported with string 762 and the dialog closes.
    CString shown;
    CTestDriver::Reset();
    CTestDriver::OnDialog(IDD_MIF_EXPORT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CMifExportDlg*>(w);
                              dlg->m_strInitialFolder = CString(folder.c_str());
                              AnswerSaveDialog(L"big.mif");
                              // Registered from inside the export dialog's handler, before IDOK,
                              // since the message box opens while that SendMessage is still
                              // running.
                              CTestDriver::OnDialog(IDD_MESSAGEBOX,
                                                    [&shown](CWnd* box)
                                                    {
                                                        shown = static_cast<CMessageBoxDlg*>(box)->m_strText;
                                                        CTestDriver::PressButton(
                                                            box, IDCANCEL); // the box's OK button
                                                    });
                              dlg->SendMessage(WM_COMMAND, IDOK);
                          });
    CTestDriver::Arm();
    struct rlimit old
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, which the exporter can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The two header lines take 36 bytes (11 and 25), so a limit of 40 is passed just after them.
    // Only the soft limit is lowered, which lets the old value be restored without privileges.
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = 0;
    {
        CMifExportDlg dlg(nullptr, &doc);
        result = static_cast<int>(dlg.DoModal());
    }
    // The limit holds for the whole process, so it is lifted before the checks below; a test
    // report written to a file would otherwise be cut short too.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    // The dialog returns IDOK even though the export failed; the failure shows only in the message
    // box.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, CString(L"Error exporting to MIF file."));
    for (const std::wstring& w : CTestDriver::Unanswered())
        ADD_FAILURE() << std::string(w.begin(), w.end());
    CTestDriver::Reset();
    CTestDriver::Arm();
}
