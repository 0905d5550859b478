// Layer information files: the paths, the fields as an independent compound-file reader
// (python3-olefile) sees them, short and missing streams, bad versions, exclusive opening, the
// once-per-run warnings, the older ".dat" record and the projection text beside a basemap file.
#include "BasemapTestUtil.h"

#include "basemap/CLayerInfoFile.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/CWktBase.h"
#include "foundation/CDistanceUnits.h"
#include "foundation/CStorageFile.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace bmtest;

namespace
{
std::string PythonWithOlefile()
{
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (HaveTool(std::string(python) + " -c 'import olefile'"))
            return python;
    return std::string();
}

// Every stream of the compound file: name -> bytes, as olefile reads them.
std::map<std::string, std::vector<unsigned char>> OleStreams(const fs::path& file)
{
    const std::string script =
        "import olefile,sys\n"
        "o=olefile.OleFileIO(sys.argv[1])\n"
        "for e in o.listdir(streams=True,storages=False):\n"
        "  n='/'.join(e); d=o.openstream(e).read(); print(n, o.get_size(e), d.hex())\n";
    const fs::path py = Root() / "olelist.py";
    std::ofstream(py) << script;
    int status = -1;
    const std::string out = Run(PythonWithOlefile() + " " + Quote(py) + " " + Quote(file), &status);
    EXPECT_EQ(status, 0) << out;
    std::map<std::string, std::vector<unsigned char>> streams;
    std::istringstream lines(out);
    std::string name, hex;
    size_t size = 0;
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        hex.clear();
        fields >> name >> size >> hex;
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(bytes.size(), size) << name;
        streams[name] = bytes;
    }
    return streams;
}

uint32_t U32(const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

double F64(const std::vector<unsigned char>& b, size_t at)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[at + i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::vector<unsigned char> Utf16(const std::string& s)
{
    std::vector<unsigned char> b;
    for (char c : s)
    {
        b.push_back(static_cast<unsigned char>(c));
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// Counts the program's message boxes and answers them.
struct Boxes
{
    int shown = 0;
    Boxes()
    {
        CTestDriver::Reset();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                ++shown;
                static_cast<CDialog*>(box)->EndDialog(IDOK);
            },
            0);
        CTestDriver::Arm();
    }
    ~Boxes() { CTestDriver::Reset(); }
};

// A basemap file of the given size.
void MakeFile(const std::wstring& path, size_t size)
{
    fs::create_directories(Host(path).parent_path());
    std::ofstream(Host(path), std::ios::binary | std::ios::trunc) << std::string(size, 'b');
}
} // namespace

TEST(LayerInfo, PathsFromTheBasemapName)
{
    ServicesScope scope;
    EXPECT_EQ(BuildLayerInfoPath(L"\\Storage Card\\maps\\roads.shp", 0),
              CString(L"\\Storage\\Bli\\roads_SHP.bli"));
    EXPECT_EQ(BuildLayerInfoPath(L"\\other\\roads.SHP", 0), CString(L"\\Storage\\Bli\\roads_SHP.bli"));
    EXPECT_EQ(BuildLayerInfoPath(L"\\x\\roads.shp", 1), CString(L"\\Program\\dat\\roads_SHP.dat"));
    EXPECT_EQ(BuildLayerInfoPath(L"\\x\\roads.shp", 2), CString(L"\\Storage\\Bli\\roads_SHP.bli"));
    EXPECT_EQ(BuildLayerInfoFolder(3), CString());
    EXPECT_EQ(FormatStreamName(12), CString(L"12"));
    // An empty path: every operation fails.
    CLayerInfoFile none(L"", false);
    int32_t value = 0;
    EXPECT_FALSE(none.ReadInt(0, value));
    EXPECT_FALSE(none.WriteLinearUnits(7));
    CBoundingBox box;
    EXPECT_FALSE(none.ReadExtents(box));
}

TEST(LayerInfo, FieldsAsAnIndependentReaderSeesThem)
{
    const std::string python = PythonWithOlefile();
    if (python.empty())
        GTEST_SKIP() << "python3-olefile is not installed: the compound file cannot be read independently";
    ServicesScope scope;
    // Another test's "roads.shp" in another folder has the same information file: start afresh.
    fs::remove(Host(L"\\Storage\\Bli\\roads_SHP.bli"));
    const std::wstring basemap = Folder("bli1") + L"roads.shp";
    MakeFile(basemap, 1234);
    CVectorLayer layer;
    layer.SetFullPath(basemap.c_str());
    layer.SetLineWidth(3);
    layer.SetColor(0x00112233);
    layer.SetSymbolStyle(40);
    layer.SetSymbolSize(9);
    layer.SetDefaultLabelFont(false);
    layer.SetLabelFontSize(14);
    layer.SetUseMaxZoom(true);
    layer.SetMaxZoom(2500.75);
    layer.SetMinLabels(10.9);
    layer.SetShowLabel(true);
    layer.m_ShowPopup = false;
    layer.SetLabelField(L"NAME");
    {
        CLayerInfoFile info(basemap.c_str(), false);
        ASSERT_TRUE(info.WriteLinearUnits(2));
        CCoordSysRef cs;
        const int32_t values[5] = {0, 1, 3, 4, 32};
        cs.SetValues(5, values);
        ASSERT_TRUE(info.WriteCoordSys(cs));
        ASSERT_TRUE(info.WriteExtents(CBoundingBox(1.5, 2.5, -3.25, 4.0)));
        ASSERT_TRUE(info.WriteDisplay(layer));
        ASSERT_TRUE(info.WriteZoomLimits(layer));
        ASSERT_TRUE(info.WriteLabelSettings(layer));
        const unsigned char preview[6] = {1, 2, 3, 4, 5, 6};
        ASSERT_TRUE(info.WritePreview(6, preview));
    }
    auto s = OleStreams(Host(L"\\Storage\\Bli\\roads_SHP.bli"));
    ASSERT_TRUE(s.count("QNV_BLI_FILE"));
    EXPECT_EQ(s["QNV_BLI_FILE"].size(), 0u);
    ASSERT_EQ(s["0"].size(), 4u);
    EXPECT_EQ(U32(s["0"], 0), 2u);
    EXPECT_EQ(s["1"], Utf16("roads.shp"));
    ASSERT_EQ(s["2"].size(), 4u);
    EXPECT_EQ(U32(s["2"], 0), 1234u);
    EXPECT_EQ(s["3"].size(), 4u);
    ASSERT_EQ(s["4"].size(), 4u);
    EXPECT_EQ(U32(s["4"], 0), 2u);
    ASSERT_EQ(s["5"].size(), 20u);
    const uint32_t cs[5] = {0, 1, 3, 4, 32};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(U32(s["5"], 4 * i), cs[i]);
    EXPECT_EQ(s["6"], Utf16(""));
    EXPECT_EQ(s["7"], (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(s["8"].size(), 32u);
    EXPECT_EQ(F64(s["8"], 0), 1.5); // min x, max x, min y, max y
    EXPECT_EQ(F64(s["8"], 8), 2.5);
    EXPECT_EQ(F64(s["8"], 16), -3.25);
    EXPECT_EQ(F64(s["8"], 24), 4.0);
    ASSERT_EQ(s["9"].size(), 52u);
    const uint32_t display[13] = {3, 0, 0x00112233, 0, 0, 0, 14, 0, 0, 1, 40, 9, 0};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(U32(s["9"], 4 * i), display[i]) << "display word " << i;
    ASSERT_EQ(s["10"].size(), 32u);
    const uint32_t zoom[8] = {1, 0, 2500, 0, 0, 0, 0, 10};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(U32(s["10"], 4 * i), zoom[i]) << "zoom word " << i;
    ASSERT_EQ(s["11"].size(), 32u);
    const uint32_t label[8] = {0, 0, 1, 1, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(U32(s["11"], 4 * i), label[i]) << "label word " << i;
    EXPECT_EQ(s["12"], Utf16("NAME"));

    // And read back into another layer.
    CVectorLayer back;
    back.SetFullPath(basemap.c_str());
    back.ReadLayerInfoSettings();
    EXPECT_EQ(back.m_LineWidth, 3);
    EXPECT_EQ(back.m_Color, 0x00112233u);
    EXPECT_EQ(back.m_SymbolSize, 9);
    EXPECT_EQ(back.m_MaxZoom, 2500.0);
    EXPECT_TRUE(back.m_ShowLabel);
    EXPECT_FALSE(back.m_ShowPopup);
    EXPECT_EQ(back.m_LabelField, CString(L"NAME"));
    CLayerInfoFile info(basemap.c_str(), false);
    CLayerInfo record;
    ASSERT_TRUE(info.ReadLayerInfo(record));
    EXPECT_EQ(record.m_nUnits, 2);
    EXPECT_EQ(record.m_nFileSize, 1234);
    EXPECT_EQ(record.m_strFileName, CString(L"roads.shp"));
    EXPECT_EQ(record.m_Extents, CBoundingBox(1.5, 2.5, -3.25, 4.0));
    EXPECT_EQ(record.m_CoordSys.m_nZone, 32);
}

TEST(LayerInfo, ShortStreamsKeepTheDefaults)
{
    ServicesScope scope;
    const std::wstring basemap = Folder("bli2") + L"short.shp";
    MakeFile(basemap, 10);
    {
        CLayerInfoFile info(basemap.c_str(), false);
        const unsigned char bytes[52] = {5, 0, 0, 0, 1, 0, 0, 0, 0xFF};
        ASSERT_TRUE(info.WriteBlock(BLI_LINEAR_UNITS, bytes, 2));
        ASSERT_TRUE(info.WriteBlock(BLI_DISPLAY, bytes, 20));
        ASSERT_TRUE(info.WriteBlock(BLI_ZOOM_LIMITS, bytes, 31));
        ASSERT_TRUE(info.WriteBlock(BLI_LABEL_SETTINGS, bytes, 16));
        ASSERT_TRUE(info.WriteString(BLI_LABEL_FIELD, L"X"));
        ASSERT_TRUE(info.WriteBlock(BLI_EXTENTS, bytes, 24));
        ASSERT_TRUE(info.WriteBlock(BLI_COORD_SYS, bytes, 12));
    }
    CLayerInfoFile info(basemap.c_str(), false);
    int32_t value = 99;
    EXPECT_FALSE(info.ReadInt(BLI_LINEAR_UNITS, value));
    EXPECT_EQ(value, 99);
    int32_t units = -1;
    EXPECT_FALSE(info.GetLinearUnits(units));
    EXPECT_EQ(units, 7);
    CVectorLayer layer;
    EXPECT_FALSE(info.ReadDisplay(layer));
    EXPECT_FALSE(info.ReadZoomLimits(layer));
    EXPECT_FALSE(info.ReadLabelSettings(layer));
    EXPECT_EQ(layer.m_LineWidth, 1);
    EXPECT_FALSE(layer.m_UseMaxZoom);
    EXPECT_TRUE(layer.m_ShowPopup);
    EXPECT_TRUE(layer.m_LabelField->IsEmpty());
    CBoundingBox box;
    EXPECT_FALSE(info.ReadExtents(box));
    EXPECT_FALSE(box.IsValid());
    CCoordSysRef cs;
    EXPECT_FALSE(info.GetCoordSys(cs));
    // A 300-character name reads back as its first 260; more than 1023 is refused.
    CString longName(L'n', 300);
    ASSERT_TRUE(info.WriteString(BLI_COORD_SYS_NAME, longName));
    CString read;
    ASSERT_TRUE(info.ReadString(BLI_COORD_SYS_NAME, read));
    EXPECT_EQ(read, CString(L'n', 260));
    EXPECT_FALSE(info.WriteString(BLI_COORD_SYS_NAME, CString(L'n', 1024)));
}

TEST(LayerInfo, HeaderVersionAndTheOncePerRunWarnings)
{
    ServicesScope scope;
    CLayerInfoFile::ResetWarningsForTests();
    const std::wstring folder = Folder("bli3");
    Boxes boxes;
    // Versions 11 and -1 are refused; the warning comes once.
    for (int32_t version : {11, -1})
    {
        const std::wstring basemap = folder + (version == 11 ? L"v11.shp" : L"vneg.shp");
        {
            CLayerInfoFile info(basemap.c_str(), false);
            ASSERT_TRUE(info.WriteLinearUnits(3));
            ASSERT_TRUE(info.WriteInt(BLI_VERSION, version));
        }
        CLayerInfoFile info(basemap.c_str(), false);
        int32_t units = 0;
        EXPECT_FALSE(info.GetLinearUnits(units));
        EXPECT_FALSE(info.WriteLinearUnits(4)); // the existing file is not replaced
    }
    // The warning opens once the code that read the files has returned to the message loop.
    EXPECT_EQ(boxes.shown, 0);
    CTestDriver::DispatchPending();
    EXPECT_EQ(boxes.shown, 1);
    // A file without its header stream.
    const std::wstring basemap = folder + L"nohead.shp";
    {
        CLayerInfoFile info(basemap.c_str(), false);
        ASSERT_TRUE(info.WriteLinearUnits(3));
    }
    {
        CStorageFile file;
        ASSERT_TRUE(file.Open(BuildLayerInfoPath(basemap.c_str(), 0), STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        ASSERT_TRUE(file.DeleteElement(L"QNV_BLI_FILE"));
        ASSERT_TRUE(file.Close());
    }
    for (int i = 0; i < 2; ++i)
    {
        CLayerInfoFile info(basemap.c_str(), false);
        int32_t units = 0;
        EXPECT_FALSE(info.GetLinearUnits(units));
        EXPECT_FALSE(info.WriteLinearUnits(5));
    }
    CTestDriver::DispatchPending();
    EXPECT_EQ(boxes.shown, 2); // one header warning for both files
}

// A full card: the fields of a layer information file are written back when it is closed, and a
// write that fails there is reported and leaves either the previous file or none.
TEST(LayerInfo, AFailedWriteIsReportedAndLeavesNoBrokenFile)
{
    const std::string python = PythonWithOlefile();
    if (python.empty())
        GTEST_SKIP() << "python3-olefile is not installed: the compound file cannot be read independently";
    ServicesScope scope;
    const std::wstring folder = Folder("bli7");
    const std::vector<unsigned char> bigPreview(64 * 1024, 0x5A);

    // A new file that cannot be written: no file is left, and the next write makes it whole.
    const std::wstring fresh = folder + L"fresh.shp";
    const fs::path freshInfo = Host(BuildLayerInfoPath(fresh.c_str(), 0).GetString());
    {
        FileSizeLimit full(16 * 1024);
        CLayerInfoFile info(fresh.c_str(), false);
        EXPECT_TRUE(
            info.WriteBlock(BLI_PREVIEW, bigPreview.data(), static_cast<uint32_t>(bigPreview.size())));
        EXPECT_FALSE(info.WriteLinearUnits(2)) << "the write back failed";
    }
    EXPECT_FALSE(fs::exists(freshInfo)) << "a half-made file stays behind";
    {
        CLayerInfoFile info(fresh.c_str(), false);
        ASSERT_TRUE(info.WriteLinearUnits(3));
    }
    auto s = OleStreams(freshInfo);
    EXPECT_TRUE(s.count("QNV_BLI_FILE"));
    ASSERT_EQ(s["4"].size(), 4u);
    EXPECT_EQ(U32(s["4"], 0), 3u);

    // An existing file that cannot be rewritten keeps what it held.
    {
        FileSizeLimit full(16 * 1024);
        CLayerInfoFile info(fresh.c_str(), false);
        EXPECT_TRUE(
            info.WriteBlock(BLI_PREVIEW, bigPreview.data(), static_cast<uint32_t>(bigPreview.size())));
        EXPECT_FALSE(info.WriteLinearUnits(5));
    }
    s = OleStreams(freshInfo);
    EXPECT_EQ(U32(s["4"], 0), 3u);
    EXPECT_FALSE(s.count("7")) << "no preview";

    // An empty compound file where a creation was never written back (an older version left them
    // after a failed write) does not block the next write.
    const std::wstring left = folder + L"left.shp";
    const CString leftInfo = BuildLayerInfoPath(left.c_str(), 0);
    {
        CStorageFile empty;
        ASSERT_TRUE(empty.Create(leftInfo, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        ASSERT_TRUE(empty.Close());
    }
    {
        CLayerInfoFile info(left.c_str(), false);
        ASSERT_TRUE(info.WriteLinearUnits(4));
    }
    s = OleStreams(Host(leftInfo.GetString()));
    EXPECT_TRUE(s.count("QNV_BLI_FILE"));
    EXPECT_EQ(s["1"], Utf16("left.shp"));
    ASSERT_EQ(s["4"].size(), 4u);
    EXPECT_EQ(U32(s["4"], 0), 4u);
}

TEST(LayerInfo, ExclusiveOpeningAndPreviews)
{
    ServicesScope scope;
    const std::wstring basemap = Folder("bli4") + L"p.shp";
    MakeFile(basemap, 100);
    CLayerInfoFile first(basemap.c_str(), false);
    ASSERT_TRUE(first.WriteExtents(CBoundingBox(0, 1, 0, 1)));
    CLayerInfoFile second(basemap.c_str(), false);
    CBoundingBox box;
    EXPECT_FALSE(second.ReadExtents(box)); // the first holds the file
    first.Close();
    EXPECT_TRUE(second.ReadExtents(box));
    second.Close();

    const unsigned char picture[4] = {9, 8, 7, 6};
    unsigned char read[4] = {};
    EXPECT_FALSE(first.DeletePreview()); // none yet
    ASSERT_TRUE(first.WritePreview(4, picture));
    EXPECT_TRUE(first.ReadPreview(4, read));
    EXPECT_EQ(read[3], 6);
    first.Close();
    MakeFile(basemap, 200); // the basemap file changed size: the preview no longer fits it
    EXPECT_FALSE(first.ReadPreview(4, read));
    ASSERT_TRUE(first.WritePreview(4, picture));
    EXPECT_TRUE(first.ReadPreview(4, read));
    EXPECT_FALSE(first.ReadPreview(5, read)); // the size asked for must be the size stored
    first.Close();
    fs::remove(Host(basemap)); // a missing basemap file does not stop the preview
    EXPECT_TRUE(first.ReadPreview(4, read));
    EXPECT_EQ(first.CheckFileStatus(), 2);
}

TEST(LayerInfo, CoordinateSystemsByNameValuesAndProjectionFiles)
{
    ServicesScope scope;
    const std::wstring folder = Folder("bli5");
    const std::wstring basemap = folder + L"cs.shp";
    {
        CLayerInfoFile info(basemap.c_str(), false);
        CCoordSysRef values;
        const int32_t v[5] = {0, 1, 2, 3, 4};
        values.SetValues(5, v);
        ASSERT_TRUE(info.WriteCoordSys(values));
        CCoordSysRef named;
        named.SetName(L"My Zone");
        named.m_bValid = true;
        ASSERT_TRUE(info.WriteCoordSys(named));
        CCoordSysRef invalid;
        EXPECT_FALSE(info.WriteCoordSys(invalid));
    }
    CLayerInfoFile info(basemap.c_str(), false);
    unsigned char bytes[20];
    uint32_t size = sizeof bytes;
    ASSERT_TRUE(info.ReadBlock(BLI_COORD_SYS, bytes, size));
    EXPECT_EQ(size, 20u); // field 5 kept
    EXPECT_EQ(bytes[16], 4);
    CCoordSysRef read;
    ASSERT_TRUE(info.GetCoordSys(read));
    EXPECT_EQ(read.m_strName, CString(L"My Zone")); // field 6 read first
    info.Close();

    // A geographic WGS 84 ".PRJ" makes the file latitude/longitude; another datum does not.
    const std::wstring geo = folder + L"geo.shp";
    std::ofstream(Host(folder + L"geo.PRJ"))
        << "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
           "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    CLayerInfoFile geoInfo(geo.c_str(), true);
    CCoordSysRef g;
    ASSERT_TRUE(geoInfo.GetCoordSys(g));
    EXPECT_TRUE(g.m_bLatLon);
    const std::wstring other = folder + L"other.shp";
    std::ofstream(Host(folder + L"other.PRJ"))
        << "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\",6378137."
           "0,"
           "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    CLayerInfoFile otherInfo(other.c_str(), true);
    EXPECT_FALSE(otherInfo.GetCoordSys(g));
    // No projection file: the basemap's own layers decide.
    scope.services.layerPath = (folder + L"plain.shp").c_str();
    scope.services.layerLatLon = true;
    CLayerInfoFile plain((folder + L"plain.shp").c_str(), true);
    ASSERT_TRUE(plain.GetCoordSys(g));
    EXPECT_TRUE(g.m_bLatLon);
    // A way-point file is written in latitude and longitude: with nothing else to say otherwise
    // that is its system, whatever the letter case of its extension; a projection file beside it
    // still decides, and a layer of the basemap not marked latitude/longitude does not change it.
    for (const wchar_t* name : {L"marks.way", L"MARKS2.WAY"})
    {
        scope.services.layerPath = (folder + name).c_str();
        scope.services.layerLatLon = false;
        CLayerInfoFile marks((folder + name).c_str(), true);
        CCoordSysRef m;
        ASSERT_TRUE(marks.GetCoordSys(m)) << name;
        EXPECT_TRUE(m.m_bValid && m.m_bLatLon) << name;
    }
    // Beside a way-point file any geographic system says latitude and longitude: other.PRJ (NAD
    // 1983) and WGS 84 as OGC text names it (datum "WGS_1984").
    std::ofstream(Host(folder + L"ogc.PRJ"))
        << "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
           "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],"
           "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
           "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
           "AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]";
    for (const wchar_t* name : {L"other.WAY", L"ogc.way"})
    {
        CLayerInfoFile geographic((folder + name).c_str(), true);
        CCoordSysRef m;
        ASSERT_TRUE(geographic.GetCoordSys(m)) << name;
        EXPECT_TRUE(m.m_bValid && m.m_bLatLon) << name;
    }
    // The same OGC text beside a shapefile is not taken.
    CLayerInfoFile ogcShapes((folder + L"ogc.shp").c_str(), true);
    EXPECT_FALSE(ogcShapes.GetCoordSys(g));

    // The projection text of a ".shp.xml".
    const std::vector<CString> xml = {L"<Esri>",
                                      L"  <projcsn>x</projcsn><prjd>PROJCS['A B',UNIT['m',1.0]]</prjd>"};
    EXPECT_EQ(ExtractPrjText(xml, true), CString(L"PROJCS[\"AB\",UNIT[\"m\",1.0]]</prjd>"));
    EXPECT_EQ(ExtractPrjText({L"no projection"}, true), CString());
}

TEST(LayerInfo, OlderDatRecordImported)
{
    ServicesScope scope;
    scope.services.layerPath.Empty();
    const std::wstring basemap = Folder("bli6") + L"old.shp";
    std::vector<unsigned char> dat(216, 0);
    dat[0] = 1;
    const std::string units = "Feet(US)";
    for (size_t i = 0; i < units.size(); ++i)
        dat[12 + 2 * i] = static_cast<unsigned char>(units[i]); // UTF-16LE: Unicode file encoding
    const std::string description = "Decimal Lat-Lon";
    std::memcpy(&dat[92], description.data(), description.size());
    fs::create_directories(Host(L"\\Program\\dat\\"));
    WriteBytes(Host(L"\\Program\\dat\\old_SHP.dat"), dat);
    CLayerInfoFile info(basemap.c_str(), false);
    int32_t read = 0;
    ASSERT_TRUE(info.GetLinearUnits(read));
    EXPECT_EQ(read, 2);
    CCoordSysRef cs;
    ASSERT_TRUE(info.GetCoordSys(cs));
    EXPECT_TRUE(cs.m_bLatLon);
    EXPECT_TRUE(LayerInfoFileExists(basemap.c_str()));
    // Version other than 1, or a short record: nothing.
    CString u, d;
    dat[0] = 2;
    EXPECT_FALSE(ParseLayerDatRecord(dat.data(), dat.size(), true, u, d));
    dat[0] = 1;
    EXPECT_FALSE(ParseLayerDatRecord(dat.data(), 215, true, u, d));
    // Single-byte texts are the handheld's Windows-1252: 0x96 is an en dash, 0x80 the euro sign,
    // 0xE9 an e with acute accent.
    std::vector<unsigned char> ansi(216, 0);
    ansi[0] = 1;
    const unsigned char name[] = {'M', 0xE8, 't', 'r', 'e', 's'};
    std::memcpy(&ansi[12], name, sizeof name);
    const unsigned char zone[] = {'Z', 'o', 'n',  'e', ' ', 0x96, ' ', 0x80,
                                  ' ', 'R', 0xE9, 's', 'e', 'a',  'u'};
    std::memcpy(&ansi[92], zone, sizeof zone);
    ASSERT_TRUE(ParseLayerDatRecord(ansi.data(), ansi.size(), false, u, d));
    EXPECT_EQ(u, CString(L"M\u00E8tres"));
    EXPECT_EQ(d, CString(L"Zone \u2013 \u20AC R\u00E9seau"));
    // With the no-import flag a missing file is not made from the record.
    CLayerInfoFile noImport(L"\\bli6\\other.shp", true);
    EXPECT_FALSE(noImport.GetLinearUnits(read));
}

namespace
{
// A preview maker standing in for the basemap user interface's layer preview.
class PreviewServices : public CTestBasemapServices
{
public:
    bool MakeLayerPreview(CVectorLayer& layer) override
    {
        ++made;
        std::vector<unsigned char> picture(CVectorLayer::kPreviewBytes, 0xAA);
        CLayerInfoFile info(layer.GetFullPath(), false);
        return info.WritePreview(CVectorLayer::kPreviewBytes, picture.data());
    }
    int made = 0;
};
} // namespace

TEST(LayerInfo, EnsureUnitsCoordSysAndPreview)
{
    Root();
    fs::create_directories(Root() / "Storage");
    PreviewServices services;
    SetBasemapServices(&services);
    const std::wstring basemap = Folder("bli7") + L"e.shp";
    MakeFile(basemap, 50);
    CVectorLayer layer;
    layer.SetFullPath(basemap.c_str());
    layer.EnsureLayerInfoUnits(3);
    layer.EnsureLayerInfoUnits(5); // units already there: kept
    layer.EnsureLayerInfoPreview();
    layer.EnsureLayerInfoPreview(); // a preview is there: none made again
    EXPECT_EQ(services.made, 1);
    CLayerInfoFile info(basemap.c_str(), false);
    int32_t units = 0;
    ASSERT_TRUE(info.GetLinearUnits(units));
    EXPECT_EQ(units, 3);
    info.Close();
    layer.EnsureLayerInfoCoordSys(); // the default services have no coordinate system: nothing written
    CCoordSysRef cs;
    EXPECT_FALSE(info.GetCoordSys(cs));
    SetBasemapServices(&TestBasemapDefaults());
}

// A projection file whose unit no entry of the distance-unit table matches (Clarke's foot, EPSG
// 9005: 0.3047972654 m): no table unit is read, the layer's factor is that foot's length, and
// the basemap's default unit is not written over it; a unit set for the layer stands.
TEST(LayerInfo, AUnitOutsideTheTableConvertsByItsOwnLength)
{
    Root();
    fs::create_directories(Root() / "Storage");
    PreviewServices services;
    SetBasemapServices(&services);
    const std::wstring folder = Folder("bli_clarke");
    const std::wstring basemap = folder + L"c.shp";
    MakeFile(basemap, 50);
    std::ofstream(Host(folder + L"c.PRJ"))
        << "PROJCS[\"Trinidad_1903_Trinidad_Grid\",GEOGCS[\"GCS_Trinidad_1903\",DATUM[\"D_Trinidad_1903\","
           "SPHEROID[\"Clarke_1858\",6378293.645208759,294.2606763692654]],PRIMEM[\"Greenwich\",0.0],"
           "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Cassini\"],PARAMETER[\"False_Easting\",430000.0],"
           "PARAMETER[\"False_Northing\",325000.0],PARAMETER[\"Central_Meridian\",-61.33333333333334],"
           "PARAMETER[\"Latitude_Of_Origin\",10.44166666666667],UNIT[\"Foot_Clarke\",0.3047972654]]";
    CVectorLayer layer;
    layer.SetFullPath(basemap.c_str());
    layer.EnsureLayerInfoUnits(7);
    {
        CLayerInfoFile info(basemap.c_str(), false);
        int32_t units = -1;
        EXPECT_FALSE(info.GetLinearUnits(units));
        EXPECT_EQ(units, 7);
        double factor = 0;
        ASSERT_TRUE(info.GetUnitsFactor(factor));
        EXPECT_EQ(factor, 0.3047972654);
        ASSERT_TRUE(info.WriteLinearUnits(2));
    }
    CLayerInfoFile info(basemap.c_str(), false);
    double factor = 0;
    ASSERT_TRUE(info.GetUnitsFactor(factor));
    EXPECT_EQ(factor, GetDistanceUnitFactor(2));
    SetBasemapServices(&TestBasemapDefaults());
}
