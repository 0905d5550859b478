// The basemap configuration file and APM map files: every key written and read back, the number
// format, wrong versions and unreadable files, consecutive image sections, bounded theme classes,
// the rewrite after unpacking, and APM data sets.
#include "BasemapObjectUtil.h"

#include "basemap/CBasemapConfigFile.h"

#include "foundation/CIniFile.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/TestDriver.h"

#include <fstream>

using namespace bmtest;

namespace
{

// Dropping zero bytes and bytes from 0x80 up turns both encodings into the same searchable ASCII
// string: "M" stored as 4D 00 becomes "M" again, and the FF FE of a byte order mark would go too.
// The result is for find() on ASCII keys and not a faithful copy. A file that cannot be opened
// gives an empty string, so the searches made on it fail.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is written as UTF-16 when the encoding setting says Unicode: keep the ASCII bytes.
    std::string out;
    for (char c : raw)
        if (c != '\0' && static_cast<unsigned char>(c) < 0x80)
            out += c;
    return out;
}

// Binary mode keeps each "\n" as a single line feed, and an older file of that name is replaced.
// The stream closes when the function returns, so a reader attached afterwards sees the whole
// text. The folder has to exist already, because ofstream does not create one.
void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Each test gets a new fixture, so layers and images do not pass from one test to the next. The
// member order matters: the services and the host are built before the basemap and are destroyed
// after it.
struct ConfigFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    // Gives the host path of a file that the configuration code knows by its bare name: "test.bmc"
    // there is Storage("test.bmc") here.
    fs::path Storage(const char* name) { return Root() / "Storage" / name; }
};
} // namespace

// The trip goes from a filled layer to the file, then to a second basemap, with the raw text
// checked in between. The text checks fix the layout, which reading back alone could not show,
// because a writer and a reader that agree on a wrong key would still match.
TEST_F(ConfigFixture, EveryLayerKeyRoundTrips)
{
    CVectorLayer* a = basemap.NewLayer();
    a->SetFullPath(L"\\data\\roads.shp");
    a->SetShown(true);
    a->SetShowLabel(true);
    a->m_ShowPopup = false;
    a->m_ShowAttr = false;
    a->SetLineWidth(3);
    a->SetLineStyle(2);
    a->SetColor(RGB(10, 20, 30));
    a->SetLabelField(L"NAME");
    // Each zoom or label limit is a flag and a number stored apart, so both are set here and both
    // are compared after reading.
    a->SetUseMinZoom(true);
    a->SetMinZoom(1000.0);
    a->SetUseMaxZoom(true);
    a->SetMaxZoom(123456.789);
    a->SetUseMinLabels(true);
    a->SetMinLabels(0.5);
    a->SetUseMaxLabels(true);
    a->SetMaxLabels(2e6);
    a->SetDefaultLabelFont(false);
    a->SetLabelFontSize(14);
    a->SetLabelCenter(true);
    a->SetAllowFill(true);
    a->SetForceFill(true);
    a->SetColorOverride(true);
    a->SetWidthOverride(true);
    a->SetSymbolOverride(true);
    a->SetSymbolStyle(40);
    a->SetSymbolSize(9);
    a->SetDefaultFeatureFont(false);
    a->SetFeatureFontSize(11);
    a->EnableTheme(true);
    CLayerThemeData theme;
    theme.recompute = true;
    theme.field = L"TYPE";
    theme.featureKind = 2;
    theme.valueKind = 1;
    theme.rgbStart = 255;
    theme.rgbEnd = 65280;
    theme.rgbSet = theme.rgbRamp = theme.sizeUse = theme.partMat = theme.manualRange = true;
    theme.sizeStart = 2;
    theme.sizeEnd = 8;
    theme.style = 12;
    // The number of breaks is a setting of its own and is not derived from the class list: 4 is
    // stored next to two classes, and both numbers must come back unchanged.
    theme.classBreaks = 4;
    theme.minRange = -1.5;
    theme.maxRange = 99.25;
    // In each class the text stands third and the style last, which is what the later checks on
    // the second class, "DEF" and 34, rely on. The texts are in capitals because reading turns
    // them into capitals.
    theme.classes = {{1, 2, L"ABC", 255, 3, 33}, {2, 5, L"DEF", 128, 4, 34}};
    a->GetTheme().SetConfigData(theme);
    CVectorLayer* b = basemap.NewLayer();
    b->SetFullPath(L"\\data\\rivers.shp");
    // The second layer is made active so that the active layer read back cannot be mistaken for a
    // default of the first one.
    basemap.SetActiveLayer(b, false);
    ASSERT_TRUE(basemap.SaveConfigFile(L"test.bmc"));

    const std::string text = ReadText(Storage("test.bmc"));
    EXPECT_NE(text.find("[HEADER]"), std::string::npos);
    EXPECT_NE(text.find("BMC_VERSION=2"), std::string::npos);
    EXPECT_NE(text.find("DESCRIPTION=ORVA Varira for Windows CE Basemap Configuration File. Saved by ORVA Varira. "
                        "Manual edits may be lost."),
              std::string::npos);
    // The format gives ten significant digits and keeps trailing zeros: 1000 has four digits
    // before the point, so six follow. The other numbers of this test, such as 123456.789, also
    // fit into ten digits, which is why they can be compared as exact doubles after reading.
    EXPECT_NE(text.find("MINZOOM=1000.000000"), std::string::npos) << "%#.10G";
    EXPECT_NE(text.find("[VECTOR1]"), std::string::npos);
    // Classes are numbered from 000 with three digits. The next check places the last key of class
    // 000 before the first key of class 001; a layout grouped by key would put both THM_LOW lines
    // ahead of THM_STYLE_000.
    EXPECT_LT(text.find("THM_LOW_000"), text.find("THM_LOW_001"));
    EXPECT_LT(text.find("THM_STYLE_000"), text.find("THM_LOW_001")) << "class after class";

    // A separate basemap receives the file, so a value that was never written cannot pass because
    // the first basemap still holds it.
    CBasemap read;
    CBasemapConfigFile file;
    file.Attach(&read, L"test.bmc");
    ASSERT_TRUE(file.Read(false));
    // This has to stop the test on a wrong count, because both layers are indexed below.
    ASSERT_EQ(read.m_Layers.size(), 2u);
    CVectorLayer* r = read.m_Layers[0];
    EXPECT_EQ(Narrow(r->GetFullPath()), "\\data\\roads.shp");
    EXPECT_TRUE(r->m_Shown);
    EXPECT_TRUE(r->m_ShowLabel);
    EXPECT_FALSE(r->m_ShowPopup);
    EXPECT_FALSE(r->m_ShowAttr);
    EXPECT_EQ(r->m_LineWidth, 3);
    EXPECT_EQ(r->m_LineStyle, 2);
    EXPECT_EQ(r->m_Color, RGB(10, 20, 30));
    EXPECT_EQ(Narrow(r->m_LabelField), "NAME");
    EXPECT_TRUE(r->m_UseMinZoom && r->m_UseMaxZoom && r->m_UseMinLabels && r->m_UseMaxLabels);
    EXPECT_DOUBLE_EQ(r->m_MinZoom, 1000.0);
    EXPECT_DOUBLE_EQ(r->m_MaxZoom, 123456.789);
    EXPECT_DOUBLE_EQ(r->m_MinLabels, 0.5);
    EXPECT_DOUBLE_EQ(r->m_MaxLabels, 2e6);
    EXPECT_FALSE(r->m_DefaultLabelFont);
    EXPECT_EQ(r->m_LabelFontSize, 14);
    EXPECT_TRUE(r->m_LabelCenter && r->m_AllowFill && r->m_ForceFill && r->m_ColorOverride && r->m_WidthOverride &&
                r->m_SymbolOverride);
    EXPECT_EQ(r->m_SymbolStyle, 40);
    EXPECT_EQ(r->m_SymbolSize, 9);
    EXPECT_EQ(r->m_FeatureFontSize, 11);
    // The test never sets an order. Of the two layers, the first in the list comes back with 2.
    EXPECT_EQ(r->m_Order, 2);
    EXPECT_TRUE(r->IsThemeEnabled());
    CLayerThemeData got;
    r->GetTheme().GetConfigData(got);
    EXPECT_TRUE(got.recompute && got.rgbSet && got.rgbRamp && got.sizeUse && got.partMat && got.manualRange);
    EXPECT_EQ(Narrow(got.field), "TYPE");
    EXPECT_EQ(got.featureKind, 2);
    EXPECT_EQ(got.valueKind, 1);
    EXPECT_EQ(got.rgbStart, 255u);
    EXPECT_EQ(got.rgbEnd, 65280u);
    EXPECT_EQ(got.sizeStart, 2);
    EXPECT_EQ(got.sizeEnd, 8);
    EXPECT_EQ(got.style, 12);
    EXPECT_EQ(got.classBreaks, 4);
    EXPECT_DOUBLE_EQ(got.minRange, -1.5);
    EXPECT_DOUBLE_EQ(got.maxRange, 99.25);
    ASSERT_EQ(got.classes.size(), 2u);
    EXPECT_EQ(Narrow(got.classes[1].text), "DEF");
    EXPECT_EQ(got.classes[1].style, 34);
    EXPECT_EQ(read.GetActiveLayer(), read.m_Layers[1]);
    // SetShown was not called for this layer, so the hidden state must survive the trip as well as
    // the shown one.
    EXPECT_FALSE(read.m_Layers[1]->m_Shown);
}

TEST_F(ConfigFixture, DefaultsGapsVersionsAndBoundedClasses)
{
    // Three traps in one file: VECTOR1 is absent, VECTOR0 claims two billion classes but has a key
    // for one, and its class text is in small letters. Style and break count are left out to bring
    // up their defaults.
    WriteText(Storage("gaps.bmc"), "[HEADER]\nBMC_VERSION=2\n\n[VECTOR0]\nFILENAME=\\d\\a.shp\nTHM_FIELD=X\n"
                                   "THM_NUM_CLASSES=2000000000\nTHM_STRING_000=abc\n\n[VECTOR2]\nFILENAME=\\d\\c.shp\n\n"
                                   "[VECTOR3]\nFILENAME=\\d\\e.shp\nTHM_NUM_CLASSES=3\nTHM_STRING_000=x\n\n");
    CBasemapConfigFile file;
    file.Attach(&basemap, L"gaps.bmc");
    ASSERT_TRUE(file.Read(false));
    ASSERT_EQ(basemap.m_Layers.size(), 1u) << "VECTOR2 after the gap is not read";
    CLayerThemeData d;
    basemap.m_Layers[0]->GetTheme().GetConfigData(d);
    // With no key in the file the style falls back to 37 and the break count to 0.
    EXPECT_EQ(d.style, 37);
    EXPECT_EQ(d.classBreaks, 0);
    ASSERT_EQ(d.classes.size(), 1u) << "bounded by the class keys present";
    // The file holds "abc": class texts are turned into capitals while reading.
    EXPECT_EQ(Narrow(d.classes[0].text), "ABC");

    // Classes without a field are not read.
    WriteText(Storage("nofield.bmc"),
              "[HEADER]\nBMC_VERSION=2\n\n[VECTOR0]\nFILENAME=\\d\\e.shp\nTHM_NUM_CLASSES=3\nTHM_STRING_000=x\n\n");
    // The same reader is attached again and the basemap still holds the layer of the first file.
    // Layer 0 must now be the one from this file, so a read replaces the list and does not append
    // to it. The reused d must lose its old class too.
    file.Attach(&basemap, L"nofield.bmc");
    ASSERT_TRUE(file.Read(false));
    basemap.m_Layers[0]->GetTheme().GetConfigData(d);
    EXPECT_TRUE(d.classes.empty());

    // Collecting starts after the good reads, so the two texts counted below belong to the two
    // failing files.
    Messages messages;
    WriteText(Storage("v1.bmc"), "[HEADER]\nBMC_VERSION=1\n\n[VECTOR0]\nFILENAME=\\d\\a.shp\n\n");
    file.Attach(&basemap, L"v1.bmc");
    EXPECT_FALSE(file.Read(false));
    // A layer from the previous file was still in the list before this call. A file with the wrong
    // version therefore leaves the basemap empty and does not keep the old layers.
    EXPECT_TRUE(basemap.m_Layers.empty());
    // A file that cannot be opened has its own message, different from the one for a wrong
    // version, and the texts are compared in the order of the calls.
    file.Attach(&basemap, L"missing.bmc");
    EXPECT_FALSE(file.Read(false));
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], "Cannot read basemap configuration file v1.bmc.  Wrong version number.");
    EXPECT_EQ(messages.texts[1], "Could not read the basemap configuration file: 'missing.bmc'.");
}

// Images are written and read back with their display settings; sections are numbered
// consecutively.
TEST_F(ConfigFixture, ImagesRoundTrip)
{
    // The images are made with an outside tool, so without it the test is skipped and not failed.
    if (!HaveTool("gdal_create --version"))
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    const std::wstring folder = Folder("images");
    for (const char* name : {"a.tif", "b.tif"})
        bmtest::Run("gdal_create -of GTiff -outsize 4 4 -bands 1 " + Quote(Host(folder) / name));
    CImageSequence& list = hostScope.host.images;
    list.RemoveAll();
    // AddImage gives an index, and a negative one counts as failure. The test stops there because
    // GetImage(1) needs both images.
    for (const wchar_t* name : {L"a.tif", L"b.tif"})
        ASSERT_GE(list.AddImage(CString(folder.c_str()) + name, ForwardTransParams, InverseTransParams), 0);
    // Just the second image is changed, so its contrast of 7 also shows that settings return to
    // the right position.
    list.GetImage(1)->SetContrast(7);
    list.GetImage(1)->SetShow(false);
    ASSERT_TRUE(basemap.SaveConfigFile(L"img.bmc"));
    const std::string text = ReadText(Storage("img.bmc"));
    EXPECT_NE(text.find("[IMAGE1]"), std::string::npos);
    // The list lives in the host and not in the basemap. It is emptied so that the two images
    // counted after reading can come from nowhere but the file.
    list.RemoveAll();
    CBasemapConfigFile file;
    file.Attach(&basemap, L"img.bmc");
    ASSERT_TRUE(file.Read(true));
    ASSERT_EQ(list.GetNumImages(), 2);
    EXPECT_EQ(list.GetImage(1)->GetContrast(), 7);
    // Reading without images keeps the list.
    ASSERT_TRUE(file.Read(false));
    EXPECT_EQ(list.GetNumImages(), 2);
    list.RemoveAll();
}

// Two navigator tiles of one scale: the list puts the second before the first, and each still
// takes the settings saved with it.
TEST_F(ConfigFixture, TilesOfOneScaleKeepTheirOwnSettings)
{
    if (!HaveTool("gdal_create --version"))
        GTEST_SKIP() << "GDAL's gdal_create is not installed";
    // The subfolders under the temporary folder make these files navigator tiles. 7.tif and 8.tif
    // lie in the same scale folder, which is the case where the list changes their order.
    const std::wstring folder = Folder("tiles") + L"ORVA Navigator\\1\\Scale1m\\1\\4\\";
    std::filesystem::create_directories(Host(folder));
    for (const char* name : {"7.tif", "8.tif"})
        bmtest::Run("gdal_create -of GTiff -outsize 4 4 -bands 1 " + Quote(Host(folder) / name));
    const std::string f = Narrow(CString(folder.c_str()));
    // The two sections differ in all three settings, so an exchange shows in each of them. If
    // settings were applied by list position, 8.tif, which comes first in the list, would take
    // contrast 3 from IMAGE0 instead of its own 9.
    WriteText(Storage("tiles.bmc"), "[HEADER]\nBMC_VERSION=2\n\n[IMAGE0]\nFILENAME=" + f +
                                        "7.tif\nSHOW=1\nCONTRAST=3\nBRIGHT=30\n\n[IMAGE1]\nFILENAME=" + f +
                                        "8.tif\nSHOW=0\nCONTRAST=9\nBRIGHT=90\n\n");
    CImageSequence& list = hostScope.host.images;
    list.RemoveAll();
    CBasemapConfigFile file;
    file.Attach(&basemap, L"tiles.bmc");
    ASSERT_TRUE(file.Read(true));
    ASSERT_EQ(list.GetNumImages(), 2);
    struct Expected
    {
        const char* name;
        int contrast, bright;
        bool shown;
    };
    // Tiles are found by the end of their path and not by index, because the index in the list
    // does not match the section number.
    for (const Expected& e : {Expected{"7.tif", 3, 30, true}, Expected{"8.tif", 9, 90, false}})
    {
        SCOPED_TRACE(e.name);
        const CImage* image = nullptr;
        for (int i = 0; i < list.GetNumImages(); ++i)
            if (Narrow(list.GetImage(static_cast<unsigned long>(i))->GetFilePath()).ends_with(e.name))
                image = list.GetImage(static_cast<unsigned long>(i));
        // The pointer stays null when no path ends with the name, so the test must stop before it
        // is used.
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetContrast(), e.contrast);
        EXPECT_EQ(image->GetBrigthness(), e.bright);
        EXPECT_EQ(image->IsShown(), e.shown);
    }
    list.RemoveAll();
}

TEST_F(ConfigFixture, RewriteUnpackedRenamesAndResets)
{
    const fs::path p = Root() / "unpacked.bmc";
    // Photo.JPG differs in case from the old name listed below, and other.shp is not listed at
    // all. Width 4 and colour 77 are there to be reset.
    WriteText(p, "[HEADER]\nBMC_VERSION=2\n\n[IMAGE0]\nFILENAME=\\old\\Photo.JPG\n\n[VECTOR0]\nFILENAME=\\old\\"
                 "roads.shp\nLINEWIDTH=4\nRGB_COLOR=77\n\n[VECTOR1]\nFILENAME=\\x\\other.shp\n\n");
    CStringArray oldNames, newNames, shortNames;
    oldNames.Add(L"\\old\\photo.jpg");
    oldNames.Add(L"\\old\\roads.shp");
    newNames.Add(L"\\pack\\photo_1.jpg");
    newNames.Add(L"\\pack\\roads_1.shp");
    shortNames.Add(L"a");
    CBasemapConfigFile file;
    // Old and new names are matched by index, so two old names with one new name are refused. The
    // next call still finds the old names in the same file, so the refused call has not renamed
    // anything.
    EXPECT_FALSE(file.RewriteUnpacked(L"\\unpacked.bmc", L"\\new\\", oldNames, shortNames, true, true));
    ASSERT_TRUE(file.RewriteUnpacked(L"\\unpacked.bmc", L"\\new\\", oldNames, newNames, true, true));
    CIniFile ini(L"\\unpacked.bmc", false);
    ASSERT_TRUE(ini.Read());
    // The file name comes from the new list and the folder from the second argument:
    // \old\Photo.JPG matches \old\photo.jpg without regard to case, gives \pack\photo_1.jpg, and
    // ends as \new\photo_1.jpg. An unlisted file keeps its name and just changes folder, as
    // \x\other.shp does.
    EXPECT_EQ(Narrow(ini.GetString(L"IMAGE0", L"FILENAME", L"")), "\\new\\photo_1.jpg");
    EXPECT_EQ(Narrow(ini.GetString(L"VECTOR0", L"FILENAME", L"")), "\\new\\roads_1.shp");
    EXPECT_EQ(Narrow(ini.GetString(L"VECTOR1", L"FILENAME", L"")), "\\new\\other.shp");
    // With both flags on, the line width goes back to 1 and the colour to 0. The fallback values
    // passed here differ from the expected ones, so a missing key cannot pass for a reset one. The
    // ALL_LAYERS section was not in the input, so the rewrite adds it.
    EXPECT_EQ(ini.GetInt(L"VECTOR0", L"LINEWIDTH", 0), 1);
    EXPECT_EQ(ini.GetInt(L"VECTOR0", L"RGB_COLOR", 5), 0);
    EXPECT_EQ(ini.GetInt(L"ALL_LAYERS", L"UPDATE_INTERVAL", 0), 2);
    EXPECT_EQ(ini.GetInt(L"ALL_LAYERS", L"SELECTION_COLOR", 5), 0);
}

TEST_F(ConfigFixture, ApmDataSets)
{
    const std::wstring folder = Folder("apm");
    // The text mixes data sets outside a layer, names with other endings, a closing tag on the
    // same line as a data set, a name without its closing quote, and a layer that is never closed.
    WriteText(Host(folder) / "map.apm", "<MAP>\n<DATASET name=\"outside.shp\"/>\n<LAYER name=\"Roads\">\n"
                                        "<DATASET name=\"Roads.SHP\"/>\n<DATASET name=\"a.shp.xml\"/>\n"
                                        "<DATASET name=\"notes.txt\"/>\n<DATASET name=\"photo.jp2\"/>\n"
                                        "<DATASET name=\"last.shp\"/></LAYER>\n<DATASET name=\"after.shp\"/>\n"
                                        "<LAYER name=\"Open\">\n<DATASET name=\"broken\n<DATASET name=\"end.shp\"/>\n"
                                        "</MAP>\n");
    ASSERT_TRUE(ReadApmMapFile(&basemap, folder.c_str(), L"map.apm"));
    std::vector<std::string> names;
    for (CVectorLayer* l : basemap.m_Layers)
        names.push_back(Narrow(l->m_FileName));
    // Data sets count inside a LAYER element, so outside.shp and after.shp are missing. Names
    // become small letters, and a.shp.xml shows that .shp need not be the end of the name. The
    // broken name is dropped without losing end.shp on the next line, even though its layer stays
    // open.
    EXPECT_EQ(names, (std::vector<std::string>{"roads.shp", "a.shp.xml", "last.shp", "end.shp"}));
    EXPECT_EQ(Narrow(basemap.m_Layers[0]->m_Folder), Narrow(folder.c_str()));
    Messages messages;
    EXPECT_FALSE(ReadApmMapFile(&basemap, folder.c_str(), L"none.apm"));
    ASSERT_EQ(messages.texts.size(), 1u);
    // rfind with position 0 tests whether the text starts this way. The rest is left out of the
    // comparison.
    EXPECT_EQ(messages.texts[0].rfind("File not found:", 0), 0u);
}
