// One vector basemap layer: a basemap file read through its format driver onto a private heap as
// basemap elements, numbered 1, 2, 3 ... in read order, with the layer's display settings, its
// attribute table, a grid of spatial blocks for box queries, vertex searches, the drawing entry
// points used outside the drawing thread, and the attribute search of the Find dialog.
//
// Threads: loading, unloading and editing run on the user-interface thread; the drawing thread
// only reads a loaded layer (box queries, labels). While the basemap's thread runs, the layer is
// the thread's (core/PassOwner.h): loads, unloads, edits and the layer's own box query are used
// only inside a CPassPause, which the edits take themselves (checked in test builds).
#pragma once

#include <functional>

#include "basemap/BasemapServices.h"
#include "basemap/CBasemapElement.h"

#include "core/CString.h"
#include "core/PassOwner.h"
#include "core/Time.h"
#include "core/WinTypes.h"
#include "geometry/CBoundingBox.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

class CBasemapAttrTable;
class CBasemapFile;
class CDC;
class CFeatureFilter;
class CFont;
class CLabelCache;
class CLayerFindResult;
class CPassOwner;
class CPolyline;
class CTransformer;

// The elements of a layer by number: slot i holds element i + 1, or null after an edit deleted it.
class CElementArray
{
public:
    CElementArray() = default;
    CElementArray(const CElementArray&) = delete;
    CElementArray& operator=(const CElementArray&) = delete;
    ~CElementArray() { delete[] m_Data; }

    uint32_t Add(CBasemapElement* e);
    bool Reserve(uint32_t n);
    CBasemapElement* GetAt(uint32_t number) const
    {
        return number == 0 || number > m_Count ? nullptr : m_Data[number - 1];
    }
    bool SetAt(uint32_t number, CBasemapElement* e);
    bool ClearAt(uint32_t number) { return SetAt(number, nullptr); }
    CBasemapElement* RemoveLast();
    // Empties the array and gives its storage back.
    void Release();
    bool IsEmpty() const { return m_Count == 0; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetFirst() const { return m_Count ? 1u : 0u; }
    CBasemapElement* GetNext(uint32_t& position);

private:
    CBasemapElement** m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
};

// One spatial block: element numbers, resolved through the layer's element array.
class CBasemapBlock
{
public:
    CBasemapBlock() = default;
    CBasemapBlock(const CBasemapBlock&) = delete;
    CBasemapBlock& operator=(const CBasemapBlock&) = delete;
    ~CBasemapBlock() { Clear(); }

    bool Reserve(uint32_t n);
    uint32_t Append(const CBasemapElement* e);
    bool IsEmpty() const { return m_Count == 0; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetFirst() const { return m_Count ? 1u : 0u; }
    CBasemapElement* GetNext(uint32_t& position);
    bool Contains(const CBasemapElement* e) const;
    void Clear();

    const CElementArray* m_Owner = nullptr;
    uint32_t* m_Data = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
    std::vector<uint32_t> m_BuildMap; // numbers while the blocks are built
    CBoundingBox m_Box;
};

struct CBlockCursor
{
    CBasemapBlock* block = nullptr;
    uint32_t position = 0;
};

// The state of the layer's running box query.
class CBlockQuery
{
public:
    std::vector<CBlockCursor> m_Cursors;
    CBoundingBox m_QueryBox;
    size_t m_Current = 0;
};

struct CHit
{
    CBasemapElement* element = nullptr;
    uint32_t vertex = 0;
    bool operator==(const CHit& o) const { return element == o.element && vertex == o.vertex; }
};

class CHitList
{
public:
    int Add(const CHit& hit)
    {
        m_Hits.push_back(hit);
        return static_cast<int>(m_Hits.size()) - 1;
    }
    int GetSize() const { return static_cast<int>(m_Hits.size()); }
    CHit& GetAt(int i) { return m_Hits[static_cast<size_t>(i)]; }
    const CHit& GetAt(int i) const { return m_Hits[static_cast<size_t>(i)]; }
    void RemoveAll() { m_Hits.clear(); }
    static void SetAt(CHit& hit, CBasemapElement* element, uint32_t vertex)
    {
        hit.element = element;
        hit.vertex = vertex;
    }

private:
    std::vector<CHit> m_Hits;
};

// File types by extension.
enum BASEMAP_FILE_TYPE
{
    BM_FILE_UDF = 0,
    BM_FILE_SHP = 1,
    BM_FILE_MIF = 2,
    BM_FILE_DXF = 3,
    BM_FILE_DGN = 4,
    BM_FILE_CR5 = 5,
    BM_FILE_WAY = 6,
    BM_FILE_OTHER = 7
};
int32_t GetBasemapFileType(const CString& path);
bool WStrEqual(const wchar_t* a, const wchar_t* b);

// The makers of the drivers of the file types that other parts of the program bring (UDF, MIF, DXF,
// DGN, CR5); null until they are registered. The shapefile driver is built in and the waypoint
// driver comes from the basemap services.
using BasemapDriverMaker = CBasemapFile* (*)();
void RegisterBasemapDriver(int32_t fileType, BasemapDriverMaker maker);

// A display setting of a layer that the basemap's drawing pass reads: everyone reads it (it turns
// into its value), only the layer writes it, through its setters, which check the pass owner first.
// Assignment from outside does not compile, so no writer can forget the check.
template <typename T>
class CLayerSetting
{
public:
    CLayerSetting(const T& value) : m_Value(value) {}
    CLayerSetting(const CLayerSetting&) = default;
    operator const T&() const { return m_Value; }
    const T& Get() const { return m_Value; }
    // A pointer setting points at what it names (a font), any other at the value itself.
    auto operator->() const
    {
        if constexpr (std::is_pointer_v<T>)
            return m_Value;
        else
            return &m_Value;
    }

private:
    friend class CVectorLayer;
    CLayerSetting& operator=(const CLayerSetting&) = default;
    CLayerSetting& operator=(const T& value)
    {
        m_Value = value;
        return *this;
    }

    T m_Value;
};

// What a load leaves its caller to ask or say once nothing is half loaded (CVectorLayer::Load).
struct CLayerLoadNotes
{
    // Free memory (KB) that stopped the load, 0 when it did not.
    DWORD lowMemoryKB = 0;
    // Elements passed over or not supported, one text per message box.
    std::vector<CString> texts;
};

class CVectorLayer
{
public:
    CVectorLayer();
    CVectorLayer(const CVectorLayer&) = delete;
    CVectorLayer& operator=(const CVectorLayer&) = delete;
    ~CVectorLayer();

    static void SetCurrentHeap(HANDLE heap);
    // Whether an element of this kind keeps all its memory on its layer heap (so that unloading
    // may drop it with the heap instead of deleting it).
    static bool OwnsOnlyHeapMemory(int32_t kind);

    int32_t GetFileType() const { return GetBasemapFileType(m_FileName); }
    bool IsShapefile() const { return !m_FileName.IsEmpty() && GetFileType() == BM_FILE_SHP; }
    bool IsUdfLayer() const { return m_FileName.IsEmpty() || GetFileType() == BM_FILE_UDF; }
    CBasemapFile* CreateDriver();
    bool GetAttributeTable();
    bool HasAttributeTable() const;
    bool PrepareAttributeFields();
    int32_t GetFeatureKind();
    void ReadFileStatus();

    void SetFullPath(const CString& path);
    CString GetFullPath() const { return m_Folder + m_FileName; }

    // Reads the layer's file. With notes given, nothing is asked or said while the layer is half
    // loaded: free memory falling below the program's warning limit stops the load with the layer
    // left unloaded and the figure in notes (the caller asks, then loads again with
    // lowMemoryAgreed), and the notices of a finished load are handed over to be said once the
    // caller is done with the layer. Without notes a low-memory stop is final and the notices are
    // said as the load's last step.
    bool Load(bool& cancelled, CLayerLoadNotes* notes = nullptr, bool lowMemoryAgreed = false);
    // Why the last load failed (the file's format library's words, or that the file is missing or
    // unreadable); empty after a load that went well.
    const CString& GetLoadError() const { return m_LoadError; }
    // Reads the layer's file through its driver to the end without keeping anything: false, with
    // the reason in why, when it does not open or its format library finds it damaged. The Map
    // Layers dialog asks before it takes a file in, so that a damaged file changes neither the
    // basemap nor its configuration.
    bool CheckFile(CString& why);
    void Unload();
    bool BuildElementArray();
    CBasemapElement* GetElement(uint32_t number) const;

    void ResetDisplaySettings();
    void CopySettings(const CVectorLayer& other);
    // The display and label settings below are read by the basemap's drawing pass: whoever writes
    // them holds a CPassPause of the drawing passes. Every setter of them calls this first (the
    // fields cannot be assigned from outside the layer); in test builds it stops the program when
    // a drawing pass owns the layer. The readers of the configuration and of the layer
    // information file use the same setters: they run while no pass draws (a layer they make is
    // drawn at the map's next paint at the earliest), so the check holds there too and no
    // unchecked way in is needed.
    void CheckSettingsOwned(const char* what) const { CheckPassUse(m_PassOwner.get(), what); }

    // The setters of the display and label settings the drawing pass reads (the fields below,
    // readable by all): each checks the owner as CheckSettingsOwned does.
    void SetShown(bool on) { SetChecked(m_Shown, on); }
    void SetLabelField(const CString& field) { SetChecked(m_LabelField, field); }
    void SetShowLabel(bool on) { SetChecked(m_ShowLabel, on); }
    void SetLabelCenter(bool on) { SetChecked(m_LabelCenter, on); }
    void SetUseMinZoom(bool on) { SetChecked(m_UseMinZoom, on); }
    void SetUseMaxZoom(bool on) { SetChecked(m_UseMaxZoom, on); }
    void SetMinZoom(double width) { SetChecked(m_MinZoom, width); }
    void SetMaxZoom(double width) { SetChecked(m_MaxZoom, width); }
    void SetUseMinLabels(bool on) { SetChecked(m_UseMinLabels, on); }
    void SetUseMaxLabels(bool on) { SetChecked(m_UseMaxLabels, on); }
    void SetMinLabels(double width) { SetChecked(m_MinLabels, width); }
    void SetMaxLabels(double width) { SetChecked(m_MaxLabels, width); }
    void SetLineWidth(int32_t width) { SetChecked(m_LineWidth, width); }
    void SetLineStyle(int32_t style) { SetChecked(m_LineStyle, style); }
    void SetSymbolSize(uint16_t size) { SetChecked(m_SymbolSize, size); }
    void SetSymbolStyle(uint16_t style) { SetChecked(m_SymbolStyle, style); }
    void SetAllowFill(bool on) { SetChecked(m_AllowFill, on); }
    void SetForceFill(bool on) { SetChecked(m_ForceFill, on); }
    void SetColor(COLORREF color) { SetChecked(m_Color, color); }
    void SetColorOverride(bool on) { SetChecked(m_ColorOverride, on); }
    void SetWidthOverride(bool on) { SetChecked(m_WidthOverride, on); }
    void SetSymbolOverride(bool on) { SetChecked(m_SymbolOverride, on); }
    void SetDefaultLabelFont(bool on) { SetChecked(m_DefaultLabelFont, on); }
    void SetLabelFontSize(int32_t size) { SetChecked(m_LabelFontSize, size); }
    void SetDefaultFeatureFont(bool on) { SetChecked(m_DefaultFeatureFont, on); }
    void SetFeatureFontSize(int32_t size) { SetChecked(m_FeatureFontSize, size); }
    // Takes the fonts the pass draws labels and MIF texts with (either may be null: the map's
    // font); the ones held before are deleted.
    void ReplaceFonts(CFont* labelFont, CFont* featureFont);

    // Stores the display, zoom-limit and label settings in the layer information file; false when
    // the file could not be written (it then keeps what it held before).
    bool WriteLayerInfoSettings();
    void ReadLayerInfoSettings();
    void EnsureLayerInfoUnits(int32_t units);
    void EnsureLayerInfoCoordSys();
    // Makes a preview when the layer information file holds none (through the preview of the
    // basemap user interface).
    void EnsureLayerInfoPreview();
    // Bytes of a stored preview: 150 x 150 pixels, one bit each, rows padded to four bytes.
    static const uint32_t kPreviewBytes = 20 * 150;

    CBoundingBox& GetExtents() { return m_Extents; }
    // Map grid units per unit of the layer's file: map coordinates divided by it are the file's.
    double GetUnitsFactor() const { return m_UnitsFactor; }
    bool IsEditable() const { return m_Editable; }
    bool IsThemeEnabled() const { return m_Theme->IsEnabled(); }
    void EnableTheme(bool enabled)
    {
        CheckSettingsOwned("a layer's theme switch");
        m_Theme->SetEnabled(enabled);
    }
    CLayerTheme& GetTheme() { return *m_Theme; }
    CBasemapAttrTable* GetAttrTable() const { return m_AttrTable; }

    // Index and queries.
    bool BuildBlocks();
    bool FillBlocks();
    void IndexEditedElement(CBasemapElement* element);
    void RecomputeExtents();
    void UpdateExtentsAfterRemoval(CBasemapElement* element);
    void BeginQuery(const CBoundingBox& box);
    CBasemapElement* GetNextQueryElement();
    bool FindElementsNearPoint(CHitList& hits, double x, double y, double tolerance);
    bool FindElementsAtVertex(CHitList& hits, const CHit& hit, double tolerance);
    size_t GetBlockCount() const { return m_Blocks.size(); }
    const CBasemapBlock* GetBlock(size_t i) const
    {
        return i < m_Blocks.size() ? m_Blocks[i].get() : nullptr;
    }

    // Drawing outside the drawing thread.
    bool DrawPreview(CDC* dc, int size);
    bool DrawInto(CDC* dc, const CTransformer& transformer);
    bool DrawForNavigation(CDC* dc, const CTransformer& transformer, double minX, double minY, double maxX,
                           double maxY);

    bool FindRecords(const CFeatureFilter& filter, CLayerFindResult& result);

    // Editing of shapefile layers (CVectorLayerEdit.cpp): every edit is written to the shapefile
    // at once, mirrored on the elements, and recorded in the application basemap's undo record
    // (except a split). Coordinates and offsets are map units. Each answers false, with nothing
    // changed, when the layer is not a shapefile layer, the number is 0, there is no shapefile or
    // no such element, or the shapefile library refuses. An edit that the file could not take
    // (a full or removed card) says so once, with the file's name, and leaves the file as it was.
    [[nodiscard]] bool DeleteElement(uint32_t number);
    [[nodiscard]] bool DeletePoint(uint32_t number, uint32_t vertex);
    [[nodiscard]] bool SplitElement(uint32_t number, uint32_t vertex);
    [[nodiscard]] bool CopyElement(uint32_t number, double dx, double dy);
    [[nodiscard]] bool MoveElement(uint32_t number, double dx, double dy);
    [[nodiscard]] bool MovePoint(uint32_t number, uint32_t vertex, double dx, double dy);
    [[nodiscard]] bool InsertPoint(uint32_t number, uint32_t vertex, double x, double y);
    [[nodiscard]] bool UndeleteElement(CBasemapElement* element, uint32_t number);
    // A new area feature from a polyline in the file's units, with the attribute values of
    // feature templateNumber; the element is scaled to map units like every other.
    [[nodiscard]] bool AppendElement(uint32_t templateNumber, const CPolyline& polyline);
    // Runs several of these edits of the layer as one: should one of them, or the writing of the
    // file after them, fail, the file is put back as it was before the first, and the failure is
    // said once. The elements in memory are not put back: the caller reloads the layer after it.
    [[nodiscard]] bool EditAsOne(const std::function<bool()>& edits);
    // True when the last of these edits that failed (on any layer) already said why: a caller
    // that says a failure of its own says nothing more. The edits run on the user-interface thread.
    static bool LastEditFailureTold();
    // Compacts the shapefile after asking whether to (Yes/No). declined tells that the user
    // answered No: nothing was compacted, and the result is true as nothing failed.
    [[nodiscard]] bool Compact(bool& declined);
    // Appends an element in memory only; it takes the next number.
    bool AddElement(CBasemapElement* element, bool convert);

    // The owner record of the basemap whose drawing thread reads this layer (null for a layer of
    // no basemap).
    std::shared_ptr<CPassOwner> m_PassOwner;
    HANDLE m_Heap = nullptr;
    CBasemapAttrTable* m_AttrTable = nullptr;
    CLayerSetting<CString> m_LabelField = CString();
    // The labels' kept texts and character pixels (the drawing pass's; dropped at unload).
    std::unique_ptr<CLabelCache> m_LabelCache;
    CString m_FileName;
    bool m_Loaded = false;
    bool m_LoadPending = false;
    CString m_LoadError;
    CLayerSetting<bool> m_Shown = false;
    CElementArray m_Elements;
    std::vector<CBasemapElement*> m_RecordMap; // element number - 1 -> element while a file is read
    std::vector<std::unique_ptr<CBasemapBlock>> m_Blocks;
    CBlockQuery m_Query;
    CBasemapBlock m_EditBlock;
    CString m_Folder;
    int32_t m_Order = 1;
    int32_t m_ElementCount = 0;
    int32_t m_PointCount = 0;
    int32_t m_MaxPoints = 0;
    int32_t m_UnsupportedCount = 0;
    CLayerSetting<bool> m_ShowLabel = false;
    bool m_ShowPopup = true;
    bool m_ShowAttr = true;
    bool m_Active = false;
    CLayerSetting<bool> m_UseMaxZoom = false;
    CLayerSetting<bool> m_UseMinZoom = false;
    CLayerSetting<double> m_MaxZoom = 0.0;
    CLayerSetting<double> m_MinZoom = 0.0;
    CLayerSetting<bool> m_UseMaxLabels = false;
    CLayerSetting<bool> m_UseMinLabels = false;
    CLayerSetting<double> m_MaxLabels = 0.0;
    CLayerSetting<double> m_MinLabels = 0.0;
    CLayerSetting<int32_t> m_LineWidth = 1;
    CLayerSetting<int32_t> m_LineStyle = 0;
    CLayerSetting<uint16_t> m_SymbolSize = uint16_t{6};
    CLayerSetting<uint16_t> m_SymbolStyle = uint16_t{32};
    CLayerSetting<bool> m_AllowFill = false;
    CLayerSetting<bool> m_ForceFill = false;
    CLayerSetting<bool> m_ColorOverride = false;
    CLayerSetting<COLORREF> m_Color = COLORREF{0};
    CLayerSetting<bool> m_WidthOverride = false;
    CLayerSetting<bool> m_SymbolOverride = false;
    // Not set by the constructor on the handheld; 0 here until a setting gives them a value.
    CLayerSetting<int32_t> m_FeatureFontSize = 0;
    CLayerSetting<CFont*> m_FeatureFont = nullptr;
    CLayerSetting<bool> m_DefaultFeatureFont = true;
    CLayerSetting<int32_t> m_LabelFontSize = 0;
    CLayerSetting<bool> m_LabelCenter = false;
    CLayerSetting<CFont*> m_LabelFont = nullptr;
    CLayerSetting<bool> m_DefaultLabelFont = true;
    CBoundingBox m_Extents;
    int32_t m_FileType = 0;
    CString m_TypeName;
    int32_t m_FeatureKind = 0;
    CTime m_FileTime;
    uint32_t m_FileSize = 0;
    bool m_FileStatusValid = false;
    double m_UnitsFactor = 1.0;
    bool m_IsLatLon = false;
    bool m_Editable = false;
    std::unique_ptr<CLayerTheme> m_Theme;
    bool m_LoadedWithTheme = false;

private:
    template <typename T, typename V>
    void SetChecked(CLayerSetting<T>& field, const V& value)
    {
        CheckSettingsOwned("a layer's display settings");
        field = static_cast<T>(value);
    }

    // Ends a load that stopped half-way: unloads, frees the driver, clears the current heap.
    void AbandonLoad(CBasemapFile* driver);
    // Draws one element for the entry points (texts with their text and leader).
    void DrawElementForView(CDC* dc, const CTransformer& transformer, CBasemapElement* e, POINT* buffer,
                            uint32_t capacity, const double* navClip);
    // Device points the entry points need for the largest element, clipping included.
    uint32_t DrawBufferSize() const;
};
