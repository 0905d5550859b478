// Basemaps made by GDAL in each kind of zone, added through Map Layers of the program: a project
// in UTM zone 10 (metres, WGS 84), in State Plane 1927 Washington North (EPSG:32048, US survey
// feet), in a custom zone in international feet (chosen as a user does: a zone file naming the
// custom system and its definition file, taken on the Zone page of Settings), and data in
// latitude/longitude (WGS 84) shown in the State Plane project (the program has no geographic
// project zone). For each format (shapefile with its .prj, GeoTIFF, JPEG 2000 with a GeoJP2 box
// and no world file, JPEG 2000 with a GMLJP2 box, MIF/MID with its CoordSys, DXF and DGN with the
// layer's units set in Layer Properties) a known vertex or pixel corner lands on the map where
// GDAL's gdaltransform puts it (within half a screen pixel), a known side measures its length in
// metres and in feet to 1 mm, and the projection note names only the layers that carry no system
// (the drawings). The datum-grid warnings of the zones name the grids of the project's own
// country, and no box opens without a text.
#include "BasemapRoad.h"
#include "ExportRoad.h"

#include "basemap/CBasemapElement.h"
#include "basemapui/CLayerPropertySheet.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "geodetic/Geodetic.h"
#include "geometry/CPoint2D.h"
#include "geometry/draw/CTransformer.h"
#include "imaging/CImageSequence.h"
#include "res/BasemapRes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr double kMatrixUsFoot = 1200.0 / 3937.0;

// A zone of the matrix: how the project is set to it, the system GDAL writes the data in and the
// one it transforms into for the expected places, and the unit the drawings are given.
struct MatrixZone
{
    const char* name;
    int kind; // 0 UTM 10 north, 1 State Plane 1927 Washington North, 2 custom in feet, 3 lat/lon data
    const char* zoneSrs;
    const char* dataSrs;
    double zoneUnitMetres;
    const wchar_t* drawingUnit; // Layer Properties' unit of the DXF and DGN; empty: latitude/longitude
    double side;                // of the square, in the data's unit
};

const char* const kMatrixCustomFeet =
    "+proj=tmerc +lat_0=47 +lon_0=-122 +k=1 +x_0=500000 +y_0=0 +datum=WGS84 +units=ft +no_defs +type=crs";

const MatrixZone kMatrixZones[] = {
    {"Utm10Metres", 0, "EPSG:32610", "EPSG:32610", 1.0, L"Meters", 1000.0},
    {"StatePlane1927UsFeet", 1, "EPSG:32048", "EPSG:32048", kMatrixUsFoot, L"Feet(US)", 1000.0},
    {"CustomInternationalFeet", 2, kMatrixCustomFeet, kMatrixCustomFeet, 0.3048, L"Feet(International)",
     1000.0},
    {"LatLonDataInStatePlane", 3, "EPSG:32048", "EPSG:4326", kMatrixUsFoot, L"", 0.01},
};

void PrintTo(const MatrixZone& zone, std::ostream* out)
{
    *out << zone.name;
}

std::string MatrixQuote(const std::string& text)
{
    return "'" + text + "'";
}

bool MatrixRun(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

// gdaltransform of one point between two systems (x then y, longitude first for WGS 84).
bool MatrixTransform(const char* from, const char* to, double x, double y, double& ox, double& oy)
{
    char point[96];
    std::snprintf(point, sizeof point, "%.10f %.10f", x, y);
    const std::string out =
        HostCommandOutput("echo '" + std::string(point) + "' | gdaltransform -s_srs " + MatrixQuote(from) +
                          " -t_srs " + MatrixQuote(to) + " -output_xy");
    return std::sscanf(out.c_str(), "%lf %lf", &ox, &oy) == 2;
}

std::string MatrixNarrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

class ZoneMatrix : public BasemapRoad, public ::testing::WithParamInterface<MatrixZone>
{
protected:
    void TearDown() override
    {
        if (m_Basemap)
            while (!m_Basemap->GetLayers().empty())
                m_Basemap->RemoveLayer(m_Basemap->GetLayers().front());
        app->ChangeImages([](CImageSequence& images) { images.RemoveAll(); });
        BasemapRoad::TearDown();
    }

    // The project's zone, as a user sets it in Settings. The custom zone is a zone file whose
    // system is the custom one and which names its definition file, a ".PJ5" beside it holding
    // the system's PROJ text; the user brings both from outside the data folder, chooses the
    // zone file on the Zone page ("Use the following zone file:"), lets the program move them
    // in, and the geodetic library reads the definition the zone file names.
    void SetZone(const MatrixZone& z)
    {
        if (z.kind == 0)
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
        }
        else if (z.kind == 1 || z.kind == 3)
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, 0, L"State Plane 1927", L"NAD27", L"Washington North FIPS 4601");
        }
        else
        {
            {
                CMainSettingsDlg dlg(app->GetMainFrame());
                ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
            }
            // The zone text the project stores, its system made the custom one (field 13) and its
            // definition file named (field 21).
            const CString params = FormatGeodeticParams();
            std::vector<std::string> fields(1);
            for (wchar_t c : std::wstring(params.GetString()))
                if (c == L',')
                    fields.emplace_back();
                else
                    fields.back() += static_cast<char>(c);
            fields.resize(std::max<size_t>(fields.size(), 21));
            fields[12] = std::to_string(GetCustomIndex(1, true));
            fields[20] = "intlfeet.PJ5";
            std::string line = "S";
            for (const std::string& field : fields)
                line += "," + field;
            const std::filesystem::path import = std::filesystem::path(std::getenv("ORVA_ROOT")) / "Import";
            std::filesystem::create_directories(import);
            std::ofstream(import / "intlfeet.zon", std::ios::binary) << line << "\r\n";
            std::ofstream(import / "intlfeet.PJ5", std::ios::binary) << kMatrixCustomFeet << "\n";
            for (const char* name : {"intlfeet.zon", "intlfeet.PJ5"})
                std::remove(HostPath(app->m_DataFolder + CString(name)).c_str());
            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                                      CTestDriver::PressButton(w, IDC_FILE_OK);
                                      CTestDriver::SetText(w, IDC_FILE_NAME, L"Import\\intlfeet.zon");
                                      CTestDriver::PressButton(w, IDC_FILE_OK);
                                  });
            CTestDriver::OnDialog(IDD_SETTINGS,
                                  [](CWnd* w)
                                  {
                                      auto* d = static_cast<CMainSettingsDlg*>(w);
                                      SelectPage(d, 2);
                                      CTestDriver::PressButton(&d->m_ZonePage, 1181);
                                      PressOk(w);
                                  });
            CMainSettingsDlg dlg(app->GetMainFrame());
            ASSERT_EQ(dlg.DoModal(), IDOK);
            ASSERT_TRUE(app->m_UseZoneFile);
            ASSERT_EQ(app->m_ZoneFile, CString(L"intlfeet.zon"));
            ASSERT_EQ(app->m_ZoneSys3D, GetCustomIndex(1, true));
        }
    }

    // Each file has a name of its own (a latitude/longitude image's copy in the zone replaces
    // only its extension).
    CString Name(const char* ext) const
    {
        const CString e(ext);
        return CString(GetParam().name) + L"_" + e.Left(3) + L"." + e;
    }
    CString File(const char* ext) const { return app->m_DataFolder + Name(ext); }
    std::string Host(const char* ext) const { return HostPath(File(ext)); }

    // The files of the matrix, made by GDAL in the data's system: the square with its lower-left
    // corner at (x0, y0) as vectors; the GeoTIFF and the JPEG 2000 as squares of the same size two
    // and four sides east of it, each of its own colour.
    bool MakeFiles(double x0, double y0, std::string& why)
    {
        const MatrixZone& z = GetParam();
        const double s = z.side;
        char json[1024];
        std::snprintf(json, sizeof json,
                      "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{"
                      "\"NAME\":\"square\"},"
                      "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[%.10f,%.10f],[%.10f,%.10f],"
                      "[%.10f,%.10f],[%.10f,%.10f],[%.10f,%.10f]]]}}]}",
                      x0, y0, x0 + s, y0, x0 + s, y0 + s, x0, y0 + s, x0, y0);
        std::ofstream(Host("geojson")) << json;
        // The drawings get the square's outline as a line: GDAL writes an area of a drawing as a
        // hatch, which carries no outline a reader of drawings takes.
        char line[1024];
        std::snprintf(line, sizeof line,
                      "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
                      "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[%.10f,%.10f],[%.10f,%.10f],"
                      "[%.10f,%.10f],[%.10f,%.10f],[%.10f,%.10f]]}}]}",
                      x0, y0, x0 + s, y0, x0 + s, y0 + s, x0, y0 + s, x0, y0);
        std::ofstream(Host("line.geojson")) << line;
        const std::string outline = MatrixQuote(Host("line.geojson"));
        const std::string srs = MatrixQuote(z.dataSrs), src = MatrixQuote(Host("geojson"));
        const bool latLon = z.kind == 3;
        char origin[128];
        // The design's global origin, by GDAL's sign, puts the square near its integer zero.
        std::snprintf(origin, sizeof origin, "%.10f,%.10f,0", -x0, -y0);
        struct Step
        {
            std::string command;
            const char* what;
        };
        char ullr[4][256];
        for (int i = 1; i <= 3; ++i)
            std::snprintf(ullr[i], sizeof ullr[i], "%.10f %.10f %.10f %.10f", x0 + 2 * i * s, y0 + s,
                          x0 + 2 * i * s + s, y0);
        const std::vector<Step> steps = {
            {"ogr2ogr -f 'ESRI Shapefile' -a_srs " + srs + " " + MatrixQuote(Host("shp")) + " " + src,
             "shapefile"},
            {"gdal_create -of GTiff -outsize 50 50 -bands 3 -ot Byte -burn 200 -burn 40 -burn 40 -a_srs " +
                 srs + " -a_ullr " + ullr[1] + " " + MatrixQuote(Host("tif")),
             "GeoTIFF"},
            {"gdal_create -of GTiff -outsize 50 50 -bands 3 -ot Byte -burn 40 -burn 40 -burn 200 -a_srs " +
                 srs + " -a_ullr " + ullr[2] + " " + MatrixQuote(Host("j.tif")) +
                 " && gdal_translate -q -of JP2OpenJPEG -co " +
                 "REVERSIBLE=YES -co QUALITY=100 -co GeoJP2=YES -co GMLJP2=NO " + MatrixQuote(Host("j.tif")) +
                 " " + MatrixQuote(Host("jp2")),
             "JPEG 2000"},
            {"gdal_create -of GTiff -outsize 50 50 -bands 3 -ot Byte -burn 20 -burn 120 -burn 20 -a_srs " +
                 srs + " -a_ullr " + ullr[3] + " " + MatrixQuote(Host("g.tif")) +
                 " && gdal_translate -q -of JP2OpenJPEG -co " +
                 "REVERSIBLE=YES -co QUALITY=100 -co GeoJP2=NO -co GMLJP2=YES " + MatrixQuote(Host("g.tif")) +
                 " " + MatrixQuote(Host("gml.jp2")),
             "JPEG 2000 with GMLJP2"},
            {"ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF -a_srs " + srs + " " + MatrixQuote(Host("mif")) +
                 " " + src,
             "MIF/MID"},
            {"ogr2ogr -f DXF " + MatrixQuote(Host("dxf")) + " " + outline + " 2>/dev/null; test -s " +
                 MatrixQuote(Host("dxf")),
             "DXF"},
            {"ogr2ogr -f DGN -dsco SUB_UNITS_PER_MASTER_UNIT=1 -dsco UOR_PER_SUB_UNIT=" +
                 std::string(latLon ? "100000000" : "1000") + " -dsco ORIGIN=" + origin + " " +
                 MatrixQuote(Host("dgn")) + " " + outline + " 2>/dev/null; test -s " +
                 MatrixQuote(Host("dgn")),
             "DGN"},
        };
        for (const Step& step : steps)
            if (!MatrixRun(step.command))
            {
                why = std::string(step.what) + " could not be made: " + step.command;
                return false;
            }
        return true;
    }

    // Layer Properties on a layer of Map Layers: the Zone tab's unit, or its latitude/longitude
    // mark, and OK.
    void SetDrawingUnits(const wchar_t* fileName, const wchar_t* unit)
    {
        bool shown = false;
        OpenMapLayers(
            [&](CMapLayersDlg* d)
            {
                CTestDriver::OnDialog(
                    IDD_LAYER_SHEET,
                    [&](CWnd* s)
                    {
                        shown = true;
                        auto* sheet = static_cast<CLayerPropertySheet*>(s);
                        CTestDriver::TapTab(&sheet->m_Tabs, 5);
                        CWnd* page = &sheet->m_Zone;
                        if (*unit)
                        {
                            auto* combo = static_cast<CComboBox*>(page->GetDlgItem(IDC_LZN_UNITS));
                            ASSERT_NE(combo, nullptr);
                            const int i = combo->FindStringExact(-1, unit);
                            ASSERT_GE(i, 0) << MatrixNarrow(unit);
                            combo->SetCurSel(i);
                            page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LZN_UNITS, CBN_SELCHANGE),
                                              reinterpret_cast<LPARAM>(combo->m_hWnd));
                        }
                        else
                            CTestDriver::PressButton(page, IDC_LZN_LATLON);
                        CTestDriver::DispatchPending();
                        RoadPress(s, IDOK);
                    });
                ASSERT_TRUE(RoadTapRow(d, RoadVectorRow(d, fileName)));
                CTestDriver::PressButton(d, IDC_ML_PROPERTIES);
                CTestDriver::DispatchPending();
            });
        EXPECT_TRUE(shown) << "Layer Properties did not open on " << MatrixNarrow(fileName);
    }

    CVectorLayer* Layer(const CString& path) const
    {
        for (CVectorLayer* layer : m_Basemap->GetLayers())
            if (layer->GetFullPath().CompareNoCase(path) == 0)
                return layer;
        return nullptr;
    }

    // The vertex of the layer nearest to a point of the map.
    static bool NearestVertex(CVectorLayer& layer, double x, double y, CPoint2D& found)
    {
        double best = 1e300;
        for (uint32_t n = 1; n <= static_cast<uint32_t>(layer.m_ElementCount); ++n)
        {
            CBasemapElement* e = layer.GetElement(n);
            for (uint32_t i = 0; e && i < e->GetPointCount(); ++i)
            {
                CBasemapVertex v;
                e->GetPoint(i, v);
                const double d = std::hypot(v.m_Point.x - x, v.m_Point.y - y);
                if (d < best)
                {
                    best = d;
                    found = v.m_Point;
                }
            }
        }
        return best < 1e300;
    }

    // The screen pixels around an image's corner, drawn as the program draws them: with the sides
    // through the corner (towards the two other corners given), each pixel whose centre lies more
    // than half a pixel inside both sides has the image's colour, and none whose centre lies more
    // than half a pixel outside either side has it. A pixel is the image's when its brightness is
    // the image's to within 20 levels: a copy the program makes is held in JPEG tiles, which keep
    // the brightness of every pixel but blur the colour over two (the images' colours differ from
    // the copy's grey background and the map's by 40 levels of brightness or more).
    void ExpectCornerDrawn(const CPoint2D& corner, const CPoint2D& alongTop, const CPoint2D& alongLeft,
                           COLORREF colour, double margin = 0.5)
    {
        const CTransformer& t = m_Map->GetTransformer();
        double cx = 0, cy = 0, tx = 0, ty = 0, lx = 0, ly = 0;
        t.WorldToDeviceExact(corner.x, corner.y, cx, cy);
        t.WorldToDeviceExact(alongTop.x, alongTop.y, tx, ty);
        t.WorldToDeviceExact(alongLeft.x, alongLeft.y, lx, ly);
        // Unit normals of the two sides, each pointing into the image.
        auto inward = [](double ax, double ay, double ox, double oy, double& nx, double& ny)
        {
            const double length = std::hypot(ax, ay);
            nx = -ay / length;
            ny = ax / length;
            if (nx * ox + ny * oy < 0)
                nx = -nx, ny = -ny;
        };
        double topX = 0, topY = 0, leftX = 0, leftY = 0;
        inward(tx - cx, ty - cy, lx - cx, ly - cy, topX, topY);
        inward(lx - cx, ly - cy, tx - cx, ty - cy, leftX, leftY);
        auto luma = [](COLORREF c)
        { return 0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c); };
        auto near = [&](COLORREF c) { return std::abs(luma(c) - luma(colour)) <= 20; };
        m_Map->UpdateWindow();
        // A pixel well inside the corner, to wait for the image pass.
        const double reach = margin + 2.5;
        const CPoint inside(static_cast<int>(std::floor(cx + reach * (topX + leftX))),
                            static_cast<int>(std::floor(cy + reach * (topY + leftY))));
        EXPECT_TRUE(PumpUntil(
            [&]
            {
                m_Map->UpdateWindow();
                return near(CTestDriver::GetPixel(m_Map, inside));
            },
            std::chrono::seconds(30)))
            << "the image is not drawn at its corner: " << std::hex << CTestDriver::GetPixel(m_Map, inside) << std::dec;
        std::string picture, wrong;
        for (int j = -6; j <= 6; ++j)
        {
            for (int i = -6; i <= 6; ++i)
            {
                const int x = static_cast<int>(std::floor(cx)) + i, y = static_cast<int>(std::floor(cy)) + j;
                const double px = x + 0.5 - cx, py = y + 0.5 - cy;
                const double top = px * topX + py * topY, left = px * leftX + py * leftY;
                const bool drawn = near(CTestDriver::GetPixel(m_Map, CPoint(x, y)));
                picture += drawn ? 'X' : '.';
                if ((top > margin && left > margin && !drawn) || ((top < -margin || left < -margin) && drawn))
                    wrong += " (" + std::to_string(i) + "," + std::to_string(j) + ")";
            }
            picture += '\n';
        }
        EXPECT_TRUE(wrong.empty()) << "pixels more than " << margin << " pixel from the corner's sides drawn wrong:"
                                   << wrong
                                   << "\ncorner at " << cx << ", " << cy << "\n"
                                   << picture;
    }

    // A length of the map as the program shows it, in metres and in US survey feet (the display
    // unit switched between them), read back from the shown text.
    void ShownLength(double gridLength, double& metres, double& feet)
    {
        std::wstring unit;
        const int kept = app->m_Units;
        app->m_Units = 0;
        metres = NumberAfter(FormatDistance(GridToMetres(gridLength), 4, true), L"", unit);
        app->m_Units = 1;
        feet = NumberAfter(FormatDistance(GridToMetres(gridLength), 4, true), L"", unit);
        app->m_Units = kept;
    }
};

TEST_P(ZoneMatrix, EachFormatLandsWhereGdalPutsItAndMeasuresItsSide)
{
    const MatrixZone& z = GetParam();
    for (const char* tool : {"ogr2ogr", "gdal_create", "gdal_translate", "gdaltransform", "cs2cs"})
        if (!HostHasTool(tool))
            GTEST_SKIP() << "GDAL's or PROJ's " << tool << " is not installed";
    if (HostCommandOutput("gdalinfo --formats").find("JP2OpenJPEG") == std::string::npos)
        GTEST_SKIP() << "the installed GDAL has no JPEG 2000 writer (JP2OpenJPEG)";
    ASSERT_NO_FATAL_FAILURE(PlaceProgramCatalogue());
    // The custom zone's files are moved into the data folder when the user agrees.
    m_YesTo.push_back(L"is not in the proper directory");
    RoadAnswerMessagesNo(m_Messages, &m_YesTo);
    CTestDriver::OnDialog(
        IDD_LEGEND_HELP, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(CString(z.name) + L".udf"));
    ASSERT_NO_FATAL_FAILURE(SetZone(z));
    m_Basemap = CBasemap::GetApp();
    m_Map = View()->GetMap();
    ASSERT_TRUE(m_Basemap && m_Map);
    ASSERT_GT(GridUnitMetres(), 0.0);
    EXPECT_NEAR(GridUnitMetres(), z.zoneUnitMetres, 1e-15) << "the project's zone";

    // The square's corner: 47.6 N 122.33 W in the data's system (cs2cs), on whole units.
    double x0 = -122.33, y0 = 47.6;
    if (z.kind != 3)
    {
        ASSERT_TRUE(MatrixTransform("EPSG:4326", z.dataSrs, -122.33, 47.6, x0, y0));
        x0 = std::round(x0);
        y0 = std::round(y0);
    }
    std::string why;
    ASSERT_TRUE(MakeFiles(x0, y0, why)) << why;
    for (const char* ext : {"shp", "mif", "dxf", "dgn", "tif", "jp2", "gml.jp2"})
        for (int kind : {0, 1})
            std::remove(HostPath(BuildLayerInfoPath(File(ext), kind)).c_str());

    // Added through Map Layers, one file after the other; the drawings get their unit (or their
    // latitude/longitude mark) in Layer Properties.
    OpenMapLayers(
        [&](CMapLayersDlg* d)
        {
            for (const char* ext : {"shp", "mif", "dxf", "dgn", "tif", "jp2", "gml.jp2"})
                if (z.kind != 2 || std::string(ext) != "gml.jp2")
                    RoadChooseFile(d, IDC_ML_ADD, Name(ext));
        });
    for (const char* ext : {"dxf", "dgn"})
        SetDrawingUnits(Name(ext), z.drawingUnit);
    OpenMapLayers([](CMapLayersDlg*) {});
    ASSERT_EQ(m_Basemap->GetLayers().size(), 4u);

    // Where GDAL puts the square's lower-left corner and its lower-right one on the project's
    // grid, and a box around the square shown on the map for the pixel tolerance.
    double ex = 0, ey = 0, ex2 = 0, ey2 = 0;
    ASSERT_TRUE(MatrixTransform(z.dataSrs, z.zoneSrs, x0, y0, ex, ey));
    ASSERT_TRUE(MatrixTransform(z.dataSrs, z.zoneSrs, x0 + z.side, y0, ex2, ey2));
    const double sideGrid = std::hypot(ex2 - ex, ey2 - ey);
    ASSERT_NO_FATAL_FAILURE(
        ShowBox(CBoundingBox(ex - sideGrid, ex + 2 * sideGrid, ey - sideGrid, ey + 2 * sideGrid)));
    const CPoint a = m_Map->GetTransformer().WorldToDevice(ex, ey);
    const CPoint b = m_Map->GetTransformer().WorldToDevice(ex2, ey2);
    const double pixels = std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y));
    ASSERT_GT(pixels, 20.0);
    const double halfPixel = 0.5 * sideGrid / pixels;
    const double sideMetres = sideGrid * z.zoneUnitMetres;

    for (const char* ext : {"shp", "mif", "dxf", "dgn"})
    {
        SCOPED_TRACE(std::string(z.name) + " " + ext);
        CVectorLayer* layer = Layer(File(ext));
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->m_Loaded);
        CPoint2D p1, p2;
        ASSERT_TRUE(NearestVertex(*layer, ex, ey, p1));
        ASSERT_TRUE(NearestVertex(*layer, ex2, ey2, p2));
        EXPECT_NEAR(p1.x, ex, halfPixel);
        EXPECT_NEAR(p1.y, ey, halfPixel);
        double metres = 0, feet = 0;
        ShownLength(std::hypot(p2.x - p1.x, p2.y - p1.y), metres, feet);
        EXPECT_NEAR(metres, sideMetres, 0.001);
        EXPECT_NEAR(feet * kMatrixUsFoot, sideMetres, 0.001);
    }

    // The images: the upper-left corner of each on the grid where GDAL puts it, drawn there (a
    // screen pixel inside it has the image's colour, one outside has not).
    struct Picture
    {
        const char* ext;
        int offset;
        COLORREF colour;
    };
    // A GMLJP2 box names its system by a code, whose unit is the box's: GDAL writes a custom
    // system into it as a dictionary of its own, so the custom zone has no such image.
    std::vector<Picture> pictures = {Picture{"tif", 2, RGB(200, 40, 40)}, Picture{"jp2", 4, RGB(40, 40, 200)}};
    if (z.kind != 2)
        pictures.push_back(Picture{"gml.jp2", 6, RGB(20, 120, 20)});
    for (const Picture& picture : pictures)
    {
        SCOPED_TRACE(std::string(z.name) + " " + picture.ext);
        // The image's upper-left, upper-right and lower-left corners on the grid, by GDAL.
        double ux = 0, uy = 0, rx = 0, ry = 0, lx = 0, ly = 0;
        ASSERT_TRUE(MatrixTransform(z.dataSrs, z.zoneSrs, x0 + picture.offset * z.side, y0 + z.side, ux, uy));
        ASSERT_TRUE(
            MatrixTransform(z.dataSrs, z.zoneSrs, x0 + (picture.offset + 1) * z.side, y0 + z.side, rx, ry));
        ASSERT_TRUE(MatrixTransform(z.dataSrs, z.zoneSrs, x0 + picture.offset * z.side, y0, lx, ly));
        const double topSide = std::hypot(rx - ux, ry - uy);
        CImage* image = nullptr;
        for (int i = 0; i < app->m_Images.GetNumImages(); ++i)
            if (CImage* listed = app->m_Images.GetImage(static_cast<unsigned long>(i));
                listed->GetFilePath()
                    .Left(File(picture.ext).GetLength() - 3)
                    .CompareNoCase(File(picture.ext).Left(File(picture.ext).GetLength() - 3)) == 0)
                image = listed;
        ASSERT_NE(image, nullptr);
        CAffine affine;
        ASSERT_TRUE(image->GetImageToMapAffine(affine));
        double cx = 0, cy = 0, wx = 0, wy = 0;
        affine.ForwardTransform(0, 0, cx, cy);
        double metres = 0, feet = 0;
        if (z.kind != 3)
        {
            // The image's unit is its system's (GeoKeys, GMLJP2's code): the project's zone unit
            // here, metres being the unit of an image whose unit is not set. Placed in the grid by
            // the image's own keys: its corner, and its top side from corner to corner.
            const LINEAR_UNITS unit =
                z.kind == 1 ? UNITS_US_SURVEY_FEET : z.kind == 2 ? UNITS_INTERNATIONAL_FEET : UNITS_NOT_SET;
            EXPECT_EQ(image->GetLinearUnits(), unit);
            affine.ForwardTransform(static_cast<double>(image->GetNumColumns()), 0, wx, wy);
            EXPECT_NEAR(cx, ux, halfPixel);
            EXPECT_NEAR(cy, uy, halfPixel);
            ShownLength(std::hypot(wx - cx, wy - cy), metres, feet);
        }
        else
        {
            // A latitude/longitude image is drawn through the copy the program makes of it in the
            // zone (the file's name with "OIF"), in the map's own unit. Its sides turn by the
            // meridians' convergence on the grid, so no side of the copy is one of the file's; the
            // copy's grid has the file's pixel size along its sides and passes through its first
            // corner: a node of the grid lies on the corner, and the file's 50 pixels along its
            // top side measure that side.
            EXPECT_EQ(image->GetFilePath().Right(4).CompareNoCase(L".OIF"), 0)
                << MatrixNarrow(image->GetFilePath().GetString());
            EXPECT_EQ(image->GetLinearUnits(), UNITS_NOT_SET);
            const double sx = affine.GetScaleX(), sy = -affine.GetScaleY();
            ASSERT_GT(sx, 0.0);
            ASSERT_GT(sy, 0.0);
            const double nodeX = cx + std::round((ux - cx) / sx) * sx, nodeY = cy - std::round((cy - uy) / sy) * sy;
            EXPECT_NEAR(nodeX, ux, halfPixel);
            EXPECT_NEAR(nodeY, uy, halfPixel);
            ShownLength(50 * sx, metres, feet);
        }
        EXPECT_NEAR(metres, topSide * z.zoneUnitMetres, 0.001);
        EXPECT_NEAR(feet * kMatrixUsFoot, topSide * z.zoneUnitMetres, 0.001);
        // Drawn on the map: the corner within half a screen pixel of where GDAL puts it. The view
        // is set off the corner by a fraction of a pixel, so that no pixel centre lies on a side.
        ASSERT_NO_FATAL_FAILURE(
            ShowBox(CBoundingBox(ux - sideGrid, ux + sideGrid, uy - sideGrid, uy + sideGrid)));
        const double size = m_Map->GetTransformer().GetPixelSize();
        ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(ux - sideGrid + 0.3 * size, ux + sideGrid + 0.3 * size,
                                                     uy - sideGrid + 0.2 * size, uy + sideGrid + 0.2 * size)));
        ExpectCornerDrawn(CPoint2D(ux, uy), CPoint2D(rx, ry), CPoint2D(lx, ly), picture.colour);
        // The other two corners: a projected image's within half a screen pixel as well; a copy's
        // sides cross its grid's rows and columns, so each sample is the file's pixel under its
        // centre and a side is drawn to within half a sample of the copy more.
        const double copyHalf = z.kind == 3 ? 0.5 * std::max(affine.GetScaleX(), -affine.GetScaleY()) / size : 0.0;
        double ex4 = 0, ey4 = 0;
        ASSERT_TRUE(MatrixTransform(z.dataSrs, z.zoneSrs, x0 + (picture.offset + 1) * z.side, y0, ex4, ey4));
        const CPoint2D lowerRight(ex4, ey4);
        for (const auto& [corner, a, b] : {std::tuple(CPoint2D(rx, ry), CPoint2D(ux, uy), lowerRight),
                                           std::tuple(CPoint2D(lx, ly), lowerRight, CPoint2D(ux, uy))})
        {
            ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(corner.x - sideGrid + 0.3 * size, corner.x + sideGrid + 0.3 * size,
                                                         corner.y - sideGrid + 0.2 * size, corner.y + sideGrid + 0.2 * size)));
            ExpectCornerDrawn(corner, a, b, picture.colour, 0.5 + copyHalf);
        }
    }

    // The datum-grid warnings of the zone name the grids of the project's own area (Seattle's
    // are the United States' grids, not Canada's), and no box opened without a text.
    for (const std::wstring& m : m_Messages)
    {
        EXPECT_FALSE(m.empty()) << "an empty box opened";
        EXPECT_EQ(m.find(L"ca_nrc"), std::wstring::npos) << MatrixNarrow(m);
    }

    // The projection note: the drawings carry no system (or are latitude/longitude); every other
    // file is in the project's own system, whatever words its file writes it with.
    m_Messages.clear();
    const bool noted = app->CheckProjections(true);
    std::wstring note;
    for (const std::wstring& m : m_Messages)
        if (m.find(L"displayed basemap layer(s)") != std::wstring::npos)
            note = m;
    EXPECT_EQ(note.find(L"different projection setting"), std::wstring::npos) << MatrixNarrow(note);
    if (z.kind == 3)
        EXPECT_FALSE(noted) << MatrixNarrow(note);
    else
    {
        EXPECT_NE(note.find(L"2 layer(s) have no projection setting."), std::wstring::npos)
            << MatrixNarrow(note);
        EXPECT_NE(note.find(File("dxf").GetString()), std::wstring::npos) << MatrixNarrow(note);
        EXPECT_NE(note.find(File("dgn").GetString()), std::wstring::npos) << MatrixNarrow(note);
    }
    if (z.kind == 3 || !HostHasTool("gdalsrsinfo"))
        return;

    // File Export of a point logged in the zone, as a shapefile in each distance unit the export
    // offers: its projection file names the unit, and GDAL takes the point back through it to
    // where it was logged.
    ASSERT_NO_FATAL_FAILURE(exportroad::LogPost(*app));
    const std::pair<int, const char*> units[] = {{0, "+units=m "},  {1, "+units=us-ft "}, {2, "+units=ft "},
                                                 {3, "+units=ch "}, {4, "+units=km "},    {5, "+units=mi "},
                                                 {6, "+units=us-mi "}, {7, "+units=kmi "}};
    for (const auto& [unit, term] : units)
    {
        SCOPED_TRACE(term);
        m_Messages.clear();
        app->WriteProfileInt(L"Persist", L"CoordSys_FileExport", 1); // northing and easting
        app->WriteProfileInt(L"Persist", L"Units_FileExport", unit);
        const CString folder = exportroad::ExportWith(*app, 3);
        for (const std::wstring& m : m_Messages)
            EXPECT_EQ(m.find(L"Could not generate PRJ file"), std::wstring::npos) << MatrixNarrow(m);
        const std::string shp = HostPath(folder + CString(z.name) + L"_Post000.SHP");
        const std::string prj = HostPath(folder + CString(z.name) + L"_Post000.PRJ");
        const std::string proj4 = HostCommandOutput("gdalsrsinfo -o proj4 " + MatrixQuote(prj)) + " ";
        EXPECT_NE(proj4.find(term), std::string::npos) << proj4;
        double lon = 0, lat = 0;
        ASSERT_TRUE(exportroad::BackToLatLon(shp, lon, lat)) << proj4;
        EXPECT_NEAR(lat, exportroad::kLat, 1e-7);
        EXPECT_NEAR(lon, exportroad::kLon, 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneMatrix, ::testing::ValuesIn(kMatrixZones),
                         [](const ::testing::TestParamInfo<MatrixZone>& info)
                         { return std::string(info.param.name); });
} // namespace
