// Shapefile editing and its undo on GDAL-made sets: every edit and its undo read back with ogrinfo
// (units factors 1 and 0.3048), undo while the selection is on another layer, read-only sets that
// refuse edits with memory unchanged, the selected-vertex and selected-element moves, the undo
// record's texts and copies, and the Feature Attributes editor's character filter.
#include "BasemapObjectUtil.h"

#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CBasemapUndoRecord.h"

#include <sys/stat.h>

using namespace bmtest;

namespace
{
struct EditFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    CBasemap basemap;
    std::wstring shp;

    CVectorLayer* Load(const std::string& name, int units = 7, bool readOnly = false,
                       const char* fixture = "bm_edit.geojson")
    {
        if (!HaveGdal())
            return nullptr;
        shp = Folder("edit_" + name) + std::wstring(name.begin(), name.end()) + L".shp";
        if (!MakeShapefile(shp, fixture))
            return nullptr;
        if (readOnly)
        {
            for (const char* ext : {".shp", ".shx", ".dbf"})
            {
                fs::path p = Host(shp);
                p.replace_extension(ext);
                ::chmod(p.c_str(), 0444);
            }
        }
        basemap.m_DefaultUnits = units;
        basemap.m_AutoPreview = false;
        CVectorLayer* layer = basemap.NewLayer();
        layer->SetFullPath(shp.c_str());
        layer->SetShown(true);
        basemap.LoadLayers(layer);
        basemap.RefreshLayerState();
        return layer;
    }
    // Vertices of feature i (0-based, in file order) as ogrinfo reads them.
    std::vector<std::pair<double, double>> FileVertices(size_t i)
    {
        const auto features = OgrInfoFeatures(shp);
        if (i >= features.size() || features[i].parts.empty())
            return {};
        return features[i].parts[0];
    }
    static std::vector<std::pair<double, double>> Vertices(const CBasemapElement* e)
    {
        auto parts = ElementParts(*e);
        return parts.empty() ? std::vector<std::pair<double, double>>{} : parts[0];
    }
    // The layer's live elements, in number order, hold the parts of the set's live records as
    // GDAL reads them.
    void ExpectLayerAsFile(const CVectorLayer& layer)
    {
        std::vector<std::vector<std::vector<std::pair<double, double>>>> memory, file;
        for (uint32_t n = 1; n <= layer.m_Elements.GetCount(); ++n)
            if (const CBasemapElement* e = layer.m_Elements.GetAt(n))
                memory.push_back(ElementParts(*e));
        for (const OgrFeature& f : OgrInfoFeatures(shp))
            file.push_back(f.parts);
        EXPECT_EQ(memory, file);
    }
};

using Pts = std::vector<std::pair<double, double>>;

Pts Scaled(Pts p, double f)
{
    for (auto& v : p)
        v = {v.first * f, v.second * f};
    return p;
}

void ExpectNear(const Pts& a, const Pts& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_NEAR(a[i].first, b[i].first, 1e-6) << i;
        EXPECT_NEAR(a[i].second, b[i].second, 1e-6) << i;
    }
}
} // namespace

// Each edit, read back by ogrinfo, and its undo, read back again; in metres and in feet.
TEST_F(EditFixture, EveryEditAndItsUndoInTheFile)
{
    for (const int units : {7, 3})
    {
        SCOPED_TRACE(units);
        CVectorLayer* layer = Load("u" + std::to_string(units), units);
        if (!layer)
            GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
        ASSERT_TRUE(layer->m_Loaded);
        const double f = layer->GetUnitsFactor();
        EXPECT_NEAR(f, units == 3 ? 0.3048 : 1.0, 1e-9);
        const Pts first = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
        ExpectNear(Vertices(layer->GetElement(1)), Scaled(first, f));

        // Move a vertex by (3.048, 0) map units: 10 file units with feet.
        ASSERT_TRUE(layer->MovePoint(1, 2, 3.048, -2 * f));
        Pts moved = first;
        moved[2] = {20 + 3.048 / f, -2};
        ExpectNear(FileVertices(0), moved);
        ExpectNear(Vertices(layer->GetElement(1)), Scaled(moved, f));
        EXPECT_EQ(basemap.GetUndoRecord().GetDescription(), CString(L"Undo Move Vertex"));
        ASSERT_TRUE(basemap.Undo());
        ExpectNear(FileVertices(0), first);
        ExpectNear(Vertices(layer->GetElement(1)), Scaled(first, f));
        EXPECT_FALSE(basemap.Undo()) << "an edit is undone once";
        EXPECT_EQ(basemap.GetUndoRecord().GetDescription(), CString());

        // Move the whole feature.
        ASSERT_TRUE(layer->MoveElement(2, 5 * f, 5 * f));
        ExpectNear(FileVertices(1), {{5, 105}, {15, 115}, {25, 105}});
        ASSERT_TRUE(basemap.Undo());
        ExpectNear(FileVertices(1), {{0, 100}, {10, 110}, {20, 100}});

        // Insert a vertex: slot 2 empties, the element becomes number 4 (the new last record).
        ASSERT_TRUE(layer->InsertPoint(2, 1, 5 * f, 105 * f));
        EXPECT_EQ(layer->GetElement(2), nullptr);
        ASSERT_NE(layer->GetElement(4), nullptr);
        ExpectNear(Vertices(layer->GetElement(4)), Scaled({{0, 100}, {5, 105}, {10, 110}, {20, 100}}, f));
        ASSERT_TRUE(basemap.Undo());
        ExpectNear(Vertices(layer->GetElement(4)), Scaled({{0, 100}, {10, 110}, {20, 100}}, f));

        // Delete a vertex and undo it.
        ASSERT_TRUE(layer->DeletePoint(1, 3));
        ExpectNear(FileVertices(0), {{0, 0}, {10, 0}, {20, 0}, {40, 0}});
        EXPECT_EQ(basemap.GetUndoRecord().GetDescription(), CString(L"Undo Delete Vertex"));
        ASSERT_TRUE(basemap.Undo());
        // The vertex comes back at its place (the restored feature is a new last record).
        ExpectNear(Vertices(layer->m_Elements.GetAt(layer->m_Elements.GetCount())), Scaled(first, f));

        // Delete feature 3 (two vertices: deleting one deletes the feature) and undo.
        ASSERT_TRUE(layer->DeletePoint(3, 0));
        EXPECT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_DELETE_FEATURE);
        EXPECT_EQ(layer->GetElement(3), nullptr);
        ASSERT_EQ(basemap.GetUndoRecord().m_Values.GetSize(), 2);
        EXPECT_EQ(Narrow(basemap.GetUndoRecord().m_Values[0]).substr(0, 5), "third");
        ASSERT_TRUE(basemap.Undo());
        ASSERT_NE(layer->GetElement(3), nullptr);

        // Copy with offset (0, 0): an identical feature; undo deletes it again.
        ASSERT_TRUE(layer->CopyElement(3, 0, 0));
        const uint32_t copy = layer->m_Elements.GetCount();
        ExpectNear(Vertices(layer->GetElement(copy)), Scaled({{50, 50}, {60, 60}}, f));
        ASSERT_TRUE(basemap.Undo());
        EXPECT_EQ(layer->GetElement(copy), nullptr);

        // Split a 5-vertex line at vertex 2: 0..2 stay, 2..4 become the next number.
        CBasemapElement* e1 = nullptr;
        for (uint32_t n = 1; n <= layer->m_Elements.GetCount() && !e1; ++n)
            if (layer->GetElement(n) && layer->GetElement(n)->GetPointCount() == 5)
                e1 = layer->GetElement(n);
        ASSERT_NE(e1, nullptr);
        const uint32_t n1 = e1->GetNumber();
        const uint32_t next = layer->m_Elements.GetCount() + 1;
        // Vertices moved together (Move Basemap Point's coincident points): one undo puts every
        // one of them back.
        ASSERT_TRUE(layer->MovePoint(n1, 1, 1, 1));
        ASSERT_TRUE(layer->MovePoint(n1, 3, 1, 1));
        basemap.GetUndoRecord().m_Number = n1;
        basemap.GetUndoRecord().m_Vertex = 1;
        basemap.GetUndoRecord().m_MoreVertices = {{n1, 3}};
        ASSERT_TRUE(basemap.Undo());
        ExpectNear(Vertices(e1), Scaled({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}, f));
        // A split after an edit: the edit's undo record is dropped, as it was made on the element
        // before the split.
        ASSERT_TRUE(layer->MovePoint(n1, 4, 1, 1));
        ASSERT_TRUE(layer->MovePoint(n1, 4, -1, -1));
        ASSERT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_MOVE_VERTEX);
        ASSERT_TRUE(layer->SplitElement(n1, 2));
        EXPECT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_NONE);
        EXPECT_FALSE(basemap.Undo());
        ExpectNear(Vertices(layer->GetElement(n1)), Scaled({{0, 0}, {10, 0}, {20, 0}}, f));
        ExpectNear(Vertices(layer->GetElement(next)), Scaled({{20, 0}, {30, 0}, {40, 0}}, f));
        EXPECT_FALSE(layer->SplitElement(next, 0));
        EXPECT_FALSE(layer->SplitElement(next, 2)) << "the last vertex";

        // A new area in file units, scaled like every other element.
        CPolyline square;
        for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}, {0.0, 0.0}})
            square.AddPoint(CPoint2D(x, y));
        ASSERT_TRUE(layer->AppendElement(3, square));
        CBasemapElement* area = layer->m_Elements.GetAt(layer->m_Elements.GetCount());
        CBasemapVertex corner;
        area->GetPoint(2, corner);
        EXPECT_NEAR(corner.m_Point.x, 10 * f, 1e-9);
        // The set as GDAL reads it once the layer has closed its files: the new area carries the
        // values of its template feature.
        ASSERT_TRUE(basemap.UnloadLayer(layer));
        const auto features = OgrInfoFeatures(shp);
        ASSERT_GE(features.size(), 3u);
        ASSERT_FALSE(features.back().values.empty());
        EXPECT_EQ(features.back().values[0].second, "third");
        basemap.ClearLayers();
    }
}

// A polygon's ring stays closed through the edits and their undo, in the file and in memory alike:
// its first and last points are one vertex, which moves and goes as one; a ring split at a vertex
// gives two closed rings; a vertex deleted from a ring of a multi-part element leaves both in step.
TEST_F(EditFixture, RingsStayClosedInTheFileAndInMemory)
{
    CVectorLayer* layer = Load("rings", 7, false, "bm_polygons.geojson");
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_TRUE(layer->m_Loaded);
    const Pts square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    ExpectNear(FileVertices(0), square);

    ASSERT_TRUE(layer->MovePoint(1, 0, -1, -2));
    ExpectNear(FileVertices(0), {{-1, -2}, {0, 10}, {10, 10}, {10, 0}, {-1, -2}});
    ExpectLayerAsFile(*layer);
    ASSERT_TRUE(basemap.Undo());
    ExpectNear(FileVertices(0), square);
    ExpectLayerAsFile(*layer);

    // The last point deleted: the vertex (0 0) leaves the ring; the undo puts it back where it was.
    ASSERT_TRUE(layer->DeletePoint(1, 4));
    ExpectNear(FileVertices(0), {{10, 0}, {0, 10}, {10, 10}, {10, 0}});
    ExpectLayerAsFile(*layer);
    ASSERT_TRUE(basemap.Undo());
    ExpectNear(Vertices(layer->m_Elements.GetAt(layer->m_Elements.GetCount())), square);
    ExpectLayerAsFile(*layer);

    // The holed square: the hole's first point deleted.
    CBasemapElement* holed = layer->GetElement(2);
    ASSERT_NE(holed, nullptr);
    ASSERT_EQ(holed->GetPartCount(), 2u);
    ASSERT_TRUE(layer->DeletePoint(2, 5));
    const auto holedParts = ElementParts(*holed);
    ASSERT_EQ(holedParts.size(), 2u);
    ExpectNear(holedParts[1], {{28, 2}, {28, 8}, {22, 8}, {28, 2}});
    ExpectLayerAsFile(*layer);

    // The restored square cut at vertex 2; a triangle has nothing to cut.
    const uint32_t restored = layer->m_Elements.GetCount();
    ASSERT_TRUE(layer->SplitElement(restored, 2));
    ExpectNear(Vertices(layer->GetElement(restored)), {{0, 0}, {0, 10}, {10, 10}, {0, 0}});
    ExpectNear(Vertices(layer->GetElement(restored + 1)), {{10, 10}, {10, 0}, {0, 0}, {10, 10}});
    ExpectLayerAsFile(*layer);
    EXPECT_FALSE(layer->SplitElement(restored, 1));
    ExpectLayerAsFile(*layer);
}

// The undo runs on the edited layer although the selection is on another one, and unloading the
// edited layer clears the record.
TEST_F(EditFixture, UndoWithTheSelectionOnAnotherLayer)
{
    CVectorLayer* edited = Load("sel");
    if (!edited)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    CVectorLayer* other = AddFakeLayer(basemap, services, 3,
                                       [](uint32_t i) { return MakeLine({{i * 1.0, 0.0}, {i + 1.0, 1.0}}); });
    basemap.SetSelection(other->GetElement(2), other, 1);
    ASSERT_TRUE(edited->MoveElement(1, 7, 0));
    EXPECT_EQ(basemap.GetUndoRecord().m_Layer, edited);
    EXPECT_EQ(basemap.GetUndoRecord().m_SelLayer, other);
    ASSERT_TRUE(basemap.Undo());
    ExpectNear(FileVertices(0), {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
    EXPECT_EQ(basemap.m_SelLayer, other);
    // A deletion's saved element is freed when its layer unloads, not later.
    ASSERT_TRUE(edited->DeleteElement(2));
    ASSERT_NE(basemap.GetUndoRecord().m_Saved, nullptr);
    basemap.SetSelection(other->GetElement(1), other, 0);
    EXPECT_TRUE(basemap.UnloadLayer(edited));
    EXPECT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_NONE);
    EXPECT_EQ(basemap.GetUndoRecord().m_Saved, nullptr);
}

// A deletion on one layer followed by an edit on another: the second record drops the first's
// saved element, so removing the first layer and clearing the record (File New, exit) frees
// nothing twice. The sanitizer build reports the use of a removed layer's heap.
TEST_F(EditFixture, EditOnAnotherLayerDropsTheSavedDeletion)
{
    for (const int step : {0, 1, 2})
    {
        SCOPED_TRACE(step);
        CVectorLayer* deleted = Load("dropa" + std::to_string(step));
        if (!deleted)
            GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
        const std::wstring deletedShp = shp;
        CVectorLayer* edited = Load("dropb" + std::to_string(step));
        ASSERT_TRUE(deleted->m_Loaded && edited->m_Loaded);
        ASSERT_TRUE(deleted->DeleteElement(2));
        ASSERT_NE(basemap.GetUndoRecord().m_Saved, nullptr);
        ASSERT_TRUE(edited->MoveElement(1, 3, 0));
        EXPECT_EQ(basemap.GetUndoRecord().m_Layer, edited);
        EXPECT_EQ(basemap.GetUndoRecord().m_Saved, nullptr) << "a move keeps no element";
        // The first layer goes: unloaded, removed from the basemap, or removed with every layer.
        if (step == 0)
            ASSERT_TRUE(basemap.UnloadLayer(deleted));
        else if (step == 1)
            basemap.RemoveLayer(deleted);
        else
            basemap.ClearLayers();
        // The move is still undone on the layer that made it.
        if (step != 2)
        {
            ASSERT_TRUE(basemap.Undo());
            ExpectNear(FileVertices(0), {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
        }
        basemap.ClearUndo();
        EXPECT_EQ(OgrInfoFeatures(deletedShp).size(), 2u) << "the deletion stays in its set";
        basemap.ClearLayers();
    }
}

// Undoing a deletion brings the feature and its attribute record back in the files at once,
// while the layer stays open.
TEST_F(EditFixture, UndoneDeletionIsBackInTheSetWithItsValues)
{
    CVectorLayer* layer = Load("undel");
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_TRUE(layer->DeleteElement(2));
    ASSERT_EQ(OgrInfoFeatures(shp).size(), 2u);
    ASSERT_TRUE(basemap.Undo());
    const auto features = OgrInfoFeatures(shp);
    ASSERT_EQ(features.size(), 3u);
    ASSERT_FALSE(features[1].values.empty());
    EXPECT_EQ(features[1].values[0].second, "second");
    ExpectNear(features[1].parts.at(0), {{0, 100}, {10, 110}, {20, 100}});
}

// A set that cannot be written refuses every edit and leaves the layer as it was.
TEST_F(EditFixture, ReadOnlySetRefusesEditsWithMemoryUnchanged)
{
    CVectorLayer* layer = Load("ro", 7, true);
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    EXPECT_FALSE(layer->IsEditable());
    const auto before = Vertices(layer->GetElement(1));
    EXPECT_FALSE(layer->MovePoint(1, 1, 1, 1));
    EXPECT_FALSE(layer->MoveElement(1, 1, 1));
    EXPECT_FALSE(layer->DeletePoint(1, 1));
    EXPECT_FALSE(layer->DeleteElement(2));
    EXPECT_FALSE(layer->InsertPoint(1, 1, 3, 3));
    ExpectNear(Vertices(layer->GetElement(1)), before);
    ASSERT_NE(layer->GetElement(2), nullptr);
    EXPECT_EQ(basemap.GetUndoRecord().m_Kind, BM_UNDO_NONE);
    // Moving the selection reports the refusal and keeps the selected vertex.
    basemap.SetSelection(layer->GetElement(1), layer, 1);
    layer->m_Editable = true;
    const CPoint2D vertex = basemap.m_SelVertex;
    EXPECT_FALSE(basemap.MoveSelectedPoint(CPoint2D(vertex.x + 5, vertex.y)));
    EXPECT_FALSE(basemap.MoveSelectedElement(CPoint2D(vertex.x + 5, vertex.y)));
    EXPECT_DOUBLE_EQ(basemap.m_SelVertex.x, vertex.x);
}

TEST_F(EditFixture, SelectedMovesWriteTheFile)
{
    CVectorLayer* layer = Load("selmove");
    if (!layer)
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_TRUE(layer->IsEditable());
    basemap.SetSelection(layer->GetElement(2), layer, 1);
    ASSERT_TRUE(basemap.MoveSelectedPoint(CPoint2D(12, 111)));
    ExpectNear(FileVertices(1), {{0, 100}, {12, 111}, {20, 100}});
    EXPECT_DOUBLE_EQ(basemap.m_SelVertex.x, 12);
    ASSERT_TRUE(basemap.MoveSelectedElement(CPoint2D(13, 111)));
    ExpectNear(FileVertices(1), {{1, 100}, {13, 111}, {21, 100}});
}

TEST(UndoRecord, CopiesOwnTheirElementAndEmptyRecordsFail)
{
    ServicesScope services;
    CBasemap basemap;
    CBasemapUndoRecord empty;
    EXPECT_FALSE(empty.Undo(basemap));
    EXPECT_EQ(empty.GetDescription(), CString());
    {
        CBasemapUndoRecord record;
        record.m_Kind = BM_UNDO_DELETE_FEATURE;
        record.m_Saved = MakeLine({{0, 0}, {1, 1}});
        basemap.SetUndoRecord(record);
        EXPECT_NE(basemap.GetUndoRecord().m_Saved, record.m_Saved);
        record.Reset();
    }
    ASSERT_NE(basemap.GetUndoRecord().m_Saved, nullptr);
    EXPECT_EQ(basemap.GetUndoRecord().m_Saved->GetPointCount(), 2u);
    for (int kind : {BM_UNDO_MERGE, BM_UNDO_SPLIT})
    {
        CBasemapUndoRecord r;
        r.m_Kind = kind;
        EXPECT_FALSE(r.Undo(basemap));
        EXPECT_EQ(r.m_Kind, BM_UNDO_NONE);
    }
    basemap.ClearUndo();
}

// The editor's character filter, on the whole character.
TEST(FeatureEditor, CharacterFilterByMode)
{
    struct Case
    {
        int mode;
        int decimals;
        const wchar_t* text;
        int start, end;
        wchar_t ch;
        bool accepted;
    };
    const Case cases[] = {
        {1, 2, L"12", 0, 0, L'-', true},
        {1, 2, L"12", 1, 1, L'-', false},
        {1, 2, L"-12", 0, 0, L'-', false},
        {1, 2, L"1.2", 3, 3, L'.', false},
        {1, 2, L"12.34", 5, 5, L'5', false},
        {1, 2, L"12.34", 1, 1, L'5', true},
        {1, 2, L"1234", 3, 3, L'.', true},
        {1, 2, L"1234", 0, 0, L'.', false},
        {1, 2, L"", 0, 0, L'a', false},
        {1, 2, L"", 0, 0, L'7', true},
        {1, 2, L"12.34", 3, 5, L'9', true},
        {2, 0, L"", 0, 0, L'T', true},
        {2, 0, L"", 0, 0, L'y', true},
        {2, 0, L"", 0, 0, L'?', true},
        {2, 0, L"", 0, 0, L' ', true},
        {2, 0, L"", 0, 0, L'1', false},
        {2, 0, L"", 0, 0, L'x', false},
        {0, 0, L"", 0, 0, L'#', true},
        {3, 0, L"", 0, 0, L'/', true},
        {7, 0, L"", 0, 0, L'a', false},
        {7, 0, L"", 0, 0, L'\b', true},
        // Outside ASCII nothing is a digit or a logical value: U+0131 has the low byte of '1',
        // U+0161 that of 'a', U+FF11 is the full-width '1'.
        {2, 0, L"", 0, 0, L'\u0131', false},
        {1, 2, L"", 0, 0, L'\u0161', false},
        {1, 2, L"12", 2, 2, L'\u00E9', false},
        {1, 2, L"", 0, 0, L'\uFF11', false},
        {2, 0, L"", 0, 0, L'\u00FF', false},
        {1, 2, L"", 0, 0, L'\u007F', false},
        {1, 2, L"", 0, 0, L' ', false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(CNumericEdit::Accepts(c.mode, c.decimals, c.text, c.start, c.end, c.ch), c.accepted);
    }
}
