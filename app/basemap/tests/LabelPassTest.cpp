// Labelled passes over shapefile layers of points, lines and areas, and of elements smaller than a
// pixel packed closer than a pixel: each picture is compared pixel by pixel with a reference picture
// of the same scene kept in data/label_pass.txt and data/label_dots.txt (drawn by the label drawing
// that read the table and laid the text out once per label, before label values and text were kept
// between passes), and a value edited through the table, another label field, another label font
// or a reloaded layer shows at the next pass.
//
// ORVA_WRITE_LABEL_REFERENCE=1 writes the reference files instead of comparing (into the folder
// named by ORVA_LABEL_REFERENCE_DIR, else the tests' data folder).
#include "TestPaths.h"
#include "BasemapObjectUtil.h"
#include "BasemapTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"

#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace bmtest;

namespace
{
constexpr int kWidth = 200;
constexpr int kHeight = 160;

// The label values: letters that reach below the line and above the cell, digits, accented and
// non-Latin letters, blanks that are trimmed, an empty value, a tab and a long text that runs past
// the view's edge.
const wchar_t* const kNames[] = {L"Ag jy",
                                 L"12345",
                                 L"\u00c9t\u00e9 \u00f1",
                                 L"   ",
                                 L"",
                                 L"W@M_|",
                                 L"tab\there",
                                 L"\u0416\u03a9 long text past the edge",
                                 L"f/j;Q,",
                                 L"7 "};
constexpr int kNameCount = static_cast<int>(std::size(kNames));

void WriteSet(const std::wstring& path, ShapefileFeatureType type, int count,
              const std::function<void(int, CShapeCoordRecord&)>& shape)
{
    CDbfFieldDescriptorEx name;
    name.m_strName = L"NAME";
    name.m_nType = DBF_FIELD_CHARACTER;
    name.m_nLength = 40;
    CDbfFieldDescriptorEx num;
    num.m_strName = L"NUM";
    num.m_nType = DBF_FIELD_NUMERIC;
    num.m_nLength = 6;
    CDbfFieldDescriptorEx* fields[] = {&name, &num};
    CShapefileObject set;
    ASSERT_TRUE(set.Create(path.c_str(), type, fields, 2));
    CStringArray values;
    values.SetSize(2);
    for (int i = 0; i < count; ++i)
    {
        values[0] = kNames[i % kNameCount];
        values[1].Format(L"%d", i * 7);
        ASSERT_TRUE(set.AppendDBRecord(values));
        CShapeCoordRecord record(type);
        shape(i, record);
        ASSERT_TRUE(set.AppendElement(record));
    }
    set.Close();
}

CPolyline Part(std::initializer_list<std::pair<double, double>> points)
{
    CPolyline part;
    for (auto [x, y] : points)
        part.AddPoint(x, y);
    return part;
}

// The three labelled layers of the scene's sets in a basemap.
struct Layers
{
    CVectorLayer* points = nullptr;
    CVectorLayer* lines = nullptr;
    CVectorLayer* areas = nullptr;
};

CVectorLayer* AddLayer(CBasemap& basemap, const std::wstring& path, COLORREF colour)
{
    CVectorLayer* layer = basemap.NewLayer();
    layer->SetFullPath(path.c_str());
    layer->SetShown(true);
    layer->SetShowLabel(true);
    layer->SetLabelField(L"NAME");
    layer->SetColor(colour);
    layer->SetLineWidth(1);
    return layer;
}

Layers LoadScene(CBasemap& basemap, const std::wstring& folder)
{
    Layers l;
    l.areas = AddLayer(basemap, folder + L"ar.shp", RGB(0, 120, 0));
    l.areas->SetLabelCenter(true);
    l.areas->SetAllowFill(true);
    l.areas->SetForceFill(true);
    l.areas->SetLabelFontSize(14);
    l.areas->SetDefaultLabelFont(false);
    l.lines = AddLayer(basemap, folder + L"ln.shp", RGB(0, 0, 200));
    l.lines->SetLabelFontSize(9);
    l.lines->SetDefaultLabelFont(false);
    l.points = AddLayer(basemap, folder + L"pt.shp", RGB(200, 0, 0));
    l.points->SetLabelField(L"NUM");
    for (CVectorLayer* layer : {l.areas, l.lines, l.points})
        EXPECT_TRUE(basemap.LoadLayerAndCount(layer));
    basemap.RefreshLayerState();
    return l;
}

// The pass over the scene's view (world 0..200 x 0..160, one unit a pixel) as text: one line a
// row, runs of one colour as "rrggbb*count".
std::string Pass(CBasemap& basemap, CFont& mapFont)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    CBasemap::PassView view;
    view.rect = CRect(0, 0, kWidth, kHeight);
    view.transformer = CTransformer(view.rect, 0.0, kWidth, 0.0, kHeight);
    view.mapFont = &mapFont;
    view.valid = true;
    EXPECT_TRUE(basemap.DrawPass(&dc, kWidth, kHeight, view, false));
    dc.SelectObject(old);
    const std::vector<DWORD> pixels = PixelsOf(bitmap, kWidth, kHeight);
    std::ostringstream out;
    for (int y = 0; y < kHeight; ++y)
    {
        const DWORD* row = pixels.data() + static_cast<size_t>(y) * kWidth;
        for (int x = 0; x < kWidth;)
        {
            int n = 1;
            while (x + n < kWidth && row[x + n] == row[x])
                ++n;
            char run[32];
            std::snprintf(run, sizeof run, "%s%06x*%d", x ? " " : "",
                          static_cast<unsigned>(row[x] & 0xFFFFFF), n);
            out << run;
            x += n;
        }
        out << '\n';
    }
    return out.str();
}

struct LabelScene : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    Layers layers;
    CFont mapFont;
    std::wstring folder;

    void SetUp() override
    {
        folder = Folder("labels");
        // Points on a grid, some near the edges so that their labels are cut by the view.
        WriteSet(folder + L"pt.shp", SHAPE_POINT, 24,
                 [](int i, CShapeCoordRecord& r)
                 {
                     CPolyline p;
                     p.AddPoint(5.0 + (i % 6) * 38.0, 150.0 - (i / 6) * 37.0);
                     r.AddPart(p);
                 });
        // Lines, some shorter than a pixel (drawn as one pixel) and one starting outside the view.
        WriteSet(folder + L"ln.shp", SHAPE_POLYLINE, 12,
                 [](int i, CShapeCoordRecord& r)
                 {
                     const double x = -20.0 + (i % 4) * 60.0, y = 20.0 + (i / 4) * 50.0;
                     if (i % 5 == 3)
                         r.AddPart(Part({{x + 30, y}, {x + 30.2, y + 0.2}}));
                     else
                         r.AddPart(Part({{x, y}, {x + 25, y + 12}, {x + 45, y - 6}}));
                 });
        // Areas, labelled at their centres; the last one reaches past the view's right edge.
        WriteSet(folder + L"ar.shp", SHAPE_POLYGON, 6,
                 [](int i, CShapeCoordRecord& r)
                 {
                     const double x = 10.0 + (i % 3) * 70.0, y = 10.0 + (i / 3) * 80.0;
                     const double w = i == 5 ? 80.0 : 40.0;
                     r.AddPart(Part({{x, y}, {x, y + 40}, {x + w, y + 40}, {x + w, y}, {x, y}}));
                 });
        mapFont.CreateFont(-11, 0, 0, 0, 700, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
        layers = LoadScene(basemap, folder);
        ASSERT_TRUE(layers.points->m_Loaded && layers.lines->m_Loaded && layers.areas->m_Loaded);
        ASSERT_NE(layers.areas->m_LabelFont, nullptr);
    }

    std::string Pass() { return ::Pass(basemap, mapFont); }

    // The picture a newly made basemap draws from the sets as they are now, with the settings that
    // the test changed.
    std::string Fresh()
    {
        CBasemap other;
        const Layers l = LoadScene(other, folder);
        l.points->SetLabelField(layers.points->m_LabelField);
        l.lines->SetLabelFontSize(layers.lines->m_LabelFontSize);
        other.RefreshLayerState();
        return ::Pass(other, mapFont);
    }
};

// The first differing row of two pictures, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int row = 0; std::getline(sa, la) && std::getline(sb, lb); ++row)
        if (la != lb)
            return "row " + std::to_string(row) + ":\n  " + la + "\n  " + lb;
    return "rows differ in number";
}

std::string ReferencePath(const char* name)
{
    const char* dir = std::getenv("ORVA_LABEL_REFERENCE_DIR");
    return std::string(dir ? dir : ORVA_TEST_DATA) + "/" + name;
}

// Compares the picture with the reference file of that name, or writes it.
void ExpectReference(const std::string& picture, const char* name)
{
    if (std::getenv("ORVA_WRITE_LABEL_REFERENCE"))
    {
        std::ofstream(ReferencePath(name), std::ios::binary) << picture;
        GTEST_SKIP() << "reference written to " << ReferencePath(name);
    }
    std::ifstream in(ReferencePath(name), std::ios::binary);
    ASSERT_TRUE(in) << ReferencePath(name);
    const std::string reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(picture == reference) << FirstDifference(picture, reference);
}
} // namespace

// Points (the pass font, the label field NUM), lines (a small font of their own, some drawn as one
// pixel, some starting outside the view) and filled areas (labels centred, a large font) with
// labels of every kind, twice over so that kept values and text are used too: the same pixels as
// the reference picture.
TEST_F(LabelScene, SamePixelsAsTheReferencePicture)
{
    const std::string first = Pass();
    ExpectReference(first, "label_pass.txt");
    EXPECT_EQ(Pass(), first);
}

// Elements smaller than a pixel packed closer than a pixel, as a whole set looks at its full extent:
// labels of every width fall on the same places one after the other and overlap (left-aligned in a
// small font, and centred in a large one).
TEST_F(LabelScene, DenseDotsSamePixelsAsTheReferencePicture)
{
    const std::wstring dense = Folder("dense");
    WriteSet(dense + L"d.shp", SHAPE_POLYLINE, 600,
             [](int i, CShapeCoordRecord& r)
             {
                 const double x = 10.0 + (i % 60) * 0.55, y = 20.0 + (i / 60) * 1.3;
                 r.AddPart(Part({{x, y}, {x + 0.2, y + 0.15}}));
             });
    WriteSet(dense + L"c.shp", SHAPE_POLYLINE, 300,
             [](int i, CShapeCoordRecord& r)
             {
                 const double x = 90.0 + (i % 30) * 0.45, y = 60.0 + (i / 30) * 6.5;
                 r.AddPart(Part({{x, y}, {x + 0.1, y + 0.1}}));
             });
    CBasemap other;
    CVectorLayer* left = AddLayer(other, dense + L"d.shp", RGB(160, 0, 160));
    left->SetLabelField(L"NUM");
    left->SetLabelFontSize(9);
    left->SetDefaultLabelFont(false);
    CVectorLayer* centred = AddLayer(other, dense + L"c.shp", RGB(0, 110, 110));
    centred->SetLabelCenter(true);
    for (CVectorLayer* layer : {left, centred})
        ASSERT_TRUE(other.LoadLayerAndCount(layer));
    other.RefreshLayerState();
    const std::string first = ::Pass(other, mapFont);
    ExpectReference(first, "label_dots.txt");
    EXPECT_EQ(::Pass(other, mapFont), first);
}

// A value edited through the table (as the feature dialog writes it), another label field, a
// changed label font and a reloaded layer show at the next pass: each picture equals the one a
// freshly loaded basemap draws.
TEST_F(LabelScene, EditsFieldsFontsAndReloadsShowAtTheNextPass)
{
    CVectorLayer* points = layers.points;
    CVectorLayer* lines = layers.lines;
    const std::string before = Pass();
    // Point 8's label "49" (NUM = 7 x 7) becomes "4242"; line 2's "12345" becomes "Zz".
    ASSERT_TRUE(points->m_AttrTable->SetValue(8, L"NUM", L"4242"));
    ASSERT_TRUE(lines->m_AttrTable->SetValue(2, L"NAME", L"Zz"));
    const std::string edited = Pass();
    EXPECT_NE(edited, before);
    EXPECT_TRUE(edited == Fresh()) << FirstDifference(edited, Fresh());
    // Another field for the points' labels.
    points->SetLabelField(L"NAME");
    const std::string renamed = Pass();
    EXPECT_NE(renamed, edited);
    EXPECT_TRUE(renamed == Fresh()) << FirstDifference(renamed, Fresh());
    // Another label font for the lines.
    lines->SetLabelFontSize(12);
    basemap.RefreshLayerState();
    const std::string refont = Pass();
    EXPECT_NE(refont, renamed);
    EXPECT_TRUE(refont == Fresh()) << FirstDifference(refont, Fresh());
    // The set rewritten outside the layer and loaded again.
    basemap.UnloadLayer(points);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open((folder + L"pt.shp").c_str(), CFile::modeReadWrite, SHAPE_NULL));
        CStringArray values;
        ASSERT_TRUE(set.ReadDBRecord(0, values));
        values[0] = L"reloaded";
        ASSERT_TRUE(set.WriteDBRecord(0, values));
        set.Close();
    }
    ASSERT_TRUE(basemap.LoadLayerAndCount(points));
    const std::string reloaded = Pass();
    EXPECT_NE(reloaded, refont);
    EXPECT_TRUE(reloaded == Fresh()) << FirstDifference(reloaded, Fresh());
}
