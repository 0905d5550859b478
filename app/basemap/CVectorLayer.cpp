#include "basemap/CVectorLayer.h"

#include "basemap/BasemapFormatDrivers.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapFile.h"
#include "basemap/CDxfBasemapFile.h"
#include "basemap/CLabelCache.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CShpBasemapFile.h"
#include "coordsys/GeodeticTransform.h"

#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "core/CFile.h"
#include "core/Heap.h"
#include "core/PassOwner.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Why a layer's file did not load, when its format library has no words of its own for it.
const wchar_t kCutShort[] = L"The file could not be read to its end: it is cut short or damaged.";
const wchar_t kNotOpened[] = L"The file could not be opened: it is damaged or not of its kind.";
const wchar_t kNotFound[] = L"File not found.";
const wchar_t kNoReader[] = L"No reader for this kind of file.";
} // namespace

namespace
{
BasemapDriverMaker g_makers[BM_FILE_OTHER] = {};
} // namespace

void RegisterBasemapDriver(int32_t fileType, BasemapDriverMaker maker)
{
    if (fileType >= 0 && fileType < BM_FILE_OTHER)
        g_makers[fileType] = maker;
}

bool WStrEqual(const wchar_t* a, const wchar_t* b)
{
    if (!a || !b)
        return a == b;
    return std::wcscmp(a, b) == 0;
}

int32_t GetBasemapFileType(const CString& path)
{
    if (path.IsEmpty())
        return -1;
    static const wchar_t* const kExtensions[] = {L"UDF", L"SHP", L"MIF", L"DXF", L"DGN", L"CR5", L"WAY"};
    const CString extension = GetFileExtension(path);
    for (int32_t i = 0; i < BM_FILE_OTHER; ++i)
        if (WStrEqual(extension, kExtensions[i]))
            return i;
    return BM_FILE_OTHER;
}

// ---- element array ----

uint32_t CElementArray::Add(CBasemapElement* e)
{
    if (m_Count == m_Capacity)
    {
        // Grown by half (at least 64): adding n elements one by one copies O(n) pointers in all.
        const uint32_t capacity = m_Capacity + std::max<uint32_t>(64, m_Capacity / 2);
        CBasemapElement** grown = new (std::nothrow) CBasemapElement*[capacity];
        if (!grown)
            return 0;
        if (m_Count)
            std::memcpy(grown, m_Data, sizeof(CBasemapElement*) * m_Count);
        delete[] m_Data;
        m_Data = grown;
        m_Capacity = capacity;
    }
    if (e)
        e->MarkInLayer();
    m_Data[m_Count++] = e;
    return m_Count;
}

bool CElementArray::Reserve(uint32_t n)
{
    if (n <= m_Capacity)
        return true;
    delete[] m_Data;
    m_Data = new (std::nothrow) CBasemapElement*[n];
    m_Count = 0;
    if (!m_Data)
    {
        m_Capacity = 0;
        return false;
    }
    m_Capacity = n;
    return true;
}

bool CElementArray::SetAt(uint32_t number, CBasemapElement* e)
{
    if (number == 0 || number - 1 >= m_Count || !m_Data)
        return false;
    if (e)
        e->MarkInLayer();
    m_Data[number - 1] = e;
    return true;
}

void CElementArray::Release()
{
    delete[] m_Data;
    m_Data = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}

CBasemapElement* CElementArray::RemoveLast()
{
    if (m_Count == 0)
        return nullptr;
    return m_Data[--m_Count];
}

CBasemapElement* CElementArray::GetNext(uint32_t& position)
{
    if (position == 0 || position > m_Count)
        return nullptr;
    CBasemapElement* e = m_Data[position - 1];
    position = position < m_Count ? position + 1 : 0;
    return e;
}

// ---- layer ----

CVectorLayer::CVectorLayer()
{
    m_Theme.reset(BasemapServices().CreateTheme());
    if (!m_Theme)
        m_Theme = std::make_unique<CLayerTheme>();
    m_Theme->ReadProfile();
    CWaitCursor wait;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const SIZE_T page = info.dwPageSize ? info.dwPageSize : 1024;
    m_Heap = (new CLayerHeap(10 * page))->GetHandle();
}

CVectorLayer::~CVectorLayer()
{
    Unload();
    delete CLayerHeap::FromHandle(m_Heap);
}

void CVectorLayer::SetCurrentHeap(HANDLE heap)
{
    CLayerHeap::SetCurrent(CLayerHeap::FromHandle(heap));
}

CBasemapFile* CVectorLayer::CreateDriver()
{
    m_FileType = GetFileType();
    CBasemapFile* driver = nullptr;
    switch (m_FileType)
    {
    case BM_FILE_SHP:
        m_LoadedWithTheme = m_Theme->IsEnabled();
        driver = new CShpBasemapFile(m_LoadedWithTheme);
        break;
    case BM_FILE_WAY:
        driver = BasemapServices().CreateWaypointDriver();
        break;
    default:
        if (m_FileType >= 0 && m_FileType < BM_FILE_OTHER && g_makers[m_FileType])
            driver = g_makers[m_FileType]();
        else
            driver = CreateFormatDriver(m_FileType);
        break;
    }
    if (!driver)
    {
        m_LoadError = kNoReader;
        return nullptr;
    }
    if (!driver->Open(GetFullPath()))
    {
        m_LoadError = driver->GetReadError();
        if (m_LoadError.IsEmpty())
            m_LoadError = FileExists(GetFullPath()) ? kNotOpened : kNotFound;
        delete driver;
        return nullptr;
    }
    return driver;
}

bool CVectorLayer::GetAttributeTable()
{
    if (m_AttrTable)
        return true;
    if (m_FileName.IsEmpty())
        return false;
    m_FileType = GetFileType();
    CBasemapFile* driver = nullptr;
    if (m_FileType == BM_FILE_SHP)
        driver = new CShpBasemapFile(false);
    else if (m_FileType >= 0 && m_FileType < BM_FILE_WAY && g_makers[m_FileType])
        driver = g_makers[m_FileType]();
    else if (m_FileType >= 0 && m_FileType < BM_FILE_WAY)
        driver = CreateFormatDriver(m_FileType);
    if (!driver)
        return false;
    if (!driver->Open(GetFullPath()))
    {
        delete driver;
        return false;
    }
    m_AttrTable = driver->TakeAttrTable();
    const bool result = m_AttrTable && m_AttrTable->SetUpFields(CString());
    delete driver;
    return result;
}

bool CVectorLayer::HasAttributeTable() const
{
    return m_AttrTable && m_AttrTable->HasTable();
}

bool CVectorLayer::PrepareAttributeFields()
{
    if (m_FileName.IsEmpty())
        return true;
    if (!m_AttrTable || !m_AttrTable->SetUpFields(CString()))
        return false;
    if (m_LabelField->IsEmpty() && m_AttrTable->m_FieldNames.GetSize() > 0)
        SetLabelField(m_AttrTable->m_FieldNames[0]);
    return true;
}

int32_t CVectorLayer::GetFeatureKind()
{
    if (m_FeatureKind != 0)
        return m_FeatureKind;
    if (m_FileName.IsEmpty())
        return 0;
    switch (GetFileType())
    {
    case BM_FILE_UDF:
    case BM_FILE_MIF:
    case BM_FILE_DXF:
    case BM_FILE_DGN:
    case BM_FILE_WAY:
        m_FeatureKind = BM_FEATURES_MIXED;
        break;
    case BM_FILE_SHP:
    case BM_FILE_CR5:
        if (CBasemapFile* driver = CreateDriver())
        {
            m_FeatureKind = driver->GetFeatureKind();
            driver->Close();
            // The driver frees the table that nobody took over.
            delete driver;
        }
        break;
    default:
        break;
    }
    return m_FeatureKind;
}

void CVectorLayer::ReadFileStatus()
{
    m_FileSize = 0;
    m_FileStatusValid = false;
    CFileStatus status;
    if (CFile::GetStatus(GetFullPath(), status))
    {
        m_FileStatusValid = true;
        m_FileSize = static_cast<uint32_t>(status.m_size);
        m_FileTime = status.m_mtime;
    }
}

void CVectorLayer::SetFullPath(const CString& path)
{
    const CString folder = GetFolderFromPath(path);
    const CString name = GetFileNameFromPath(path);
    if (!folder.IsEmpty())
        m_Folder = folder;
    if (!name.IsEmpty())
        m_FileName = name;
}

bool CVectorLayer::OwnsOnlyHeapMemory(int32_t kind)
{
    switch (kind)
    {
    case BM_KIND_POINT:
    case BM_KIND_STYLED_POINT:
    case BM_KIND_LINE:
    case BM_KIND_STYLED_LINE:
    case BM_KIND_REGION:
    case BM_KIND_STYLED_REGION:
    case BM_KIND_EMPTY:
        return true;
    default:
        return false;
    }
}

void CVectorLayer::AbandonLoad(CBasemapFile* driver)
{
    Unload();
    delete driver;
    SetCurrentHeap(nullptr);
}

bool CVectorLayer::CheckFile(CString& why)
{
    why.Empty();
    if (m_FileName.IsEmpty())
        return true;
    const CString before = m_LoadError;
    SetCurrentHeap(nullptr);
    CBasemapFile* driver = CreateDriver();
    if (!driver)
    {
        why = m_LoadError;
        m_LoadError = before;
        return false;
    }
    bool ok = true;
    for (;;)
    {
        CBasemapElement* e = driver->ReadNextElement();
        if (IsBasemapEndMarker(e))
            break;
        if (!e)
        {
            ok = false;
            break;
        }
        delete e;
    }
    if (!ok || !driver->GetReadError().IsEmpty())
    {
        why = driver->GetReadError();
        if (why.IsEmpty())
            why = kCutShort;
        ok = false;
    }
    delete driver;
    return ok;
}

bool CVectorLayer::Load(bool& cancelled, CLayerLoadNotes* notes, bool lowMemoryAgreed)
{
    if (m_FileName.IsEmpty())
        return true;
    cancelled = false;
    Unload();
    m_Loaded = false;
    m_LoadError.Empty();
    CBasemapFile* driver = CreateDriver();
    if (!driver)
        return false;
    m_AttrTable = driver->TakeAttrTable();
    uint32_t nextNumber = 1;
    m_PointCount = m_MaxPoints = m_ElementCount = m_UnsupportedCount = 0;
    m_Extents.Reset();
    m_RecordMap.clear();

    // The layer's own unit (its projection file, its CoordSys, or the unit set for it) turns into
    // the map's grid unit here, once; a layer whose unit is not known is in the map's unit.
    double metresPerUnit = 1.0;
    m_UnitsFactor = driver->GetUnitsFactor(metresPerUnit)
                        ? Geodetic_SourceUnitToGrid(&ForwardTransParams, metresPerUnit)
                        : 1.0;
    const bool scaling = m_UnitsFactor != 1.0;
    m_IsLatLon = driver->IsLatLon();
    m_Editable = driver->CanEditAttributes();
    ReadFileStatus();
    const CString progressText = CString(L"Loading ") + m_FileName;

    CBasemapServices& services = BasemapServices();
    EnsureBasemapResources();
    const uint32_t threshold = 350000u / (8u * (m_IsLatLon ? 1u : 0u) + 1u);
    const bool progress = m_FileSize > threshold;
    CButton cancelButton;
    if (progress)
    {
        ShowCancelButton(cancelButton);
        UpdateCancelButton(cancelButton, progressText, 0);
    }
    int nextStep = 5;
    bool tapped = false;
    const bool memoryChecked = lowMemoryAgreed; // the user agreed to load with little memory
    uint64_t runningTotal = 0;

    SetCurrentHeap(m_Heap);
    for (;;)
    {
        CBasemapElement* e = driver->ReadNextElement();
        if (IsBasemapEndMarker(e))
            break;
        if (!e)
        {
            m_LoadError = driver->GetReadError();
            if (m_LoadError.IsEmpty())
                m_LoadError = kCutShort;
            AbandonLoad(driver);
            return false;
        }
        if (progress)
        {
            const int p = static_cast<uint16_t>(driver->GetProgress());
            if (p < nextStep)
            {
                if (p >= nextStep - 4 && !UpdateCancelButton(cancelButton, CString(), p))
                    tapped = true;
            }
            else
            {
                nextStep = p + 5;
                if (!UpdateCancelButton(cancelButton, progressText, p))
                    tapped = true;
                SendIdleKeyEvent();
            }
        }
        e->SetNumber(nextNumber++);
        m_RecordMap.push_back(e);
        if (e->GetKind() == BM_KIND_EMPTY)
            continue;
        const uint32_t n = e->GetPointCount();
        m_PointCount += static_cast<int32_t>(n);
        m_MaxPoints = std::max<int32_t>(m_MaxPoints, static_cast<int32_t>(n));
        if (!e->IsSupported())
            ++m_UnsupportedCount;
        CBoundingBox box;
        if (m_IsLatLon)
        {
            if (!e->ConvertLatLonToGrid())
            {
                // Said with the layer unloaded, and nothing of it touched after the box.
                SetCurrentHeap(nullptr);
                CString text;
                text.Format(LoadResString(IDS_BM_LATLON_FAILED), m_FileName.GetString());
                AbandonLoad(driver);
                ShowMessage(text, 0);
                return false;
            }
            if (e->KeepsExtents() || e->GetKind() <= BM_KIND_STYLED_POINT)
                m_Extents.Include(e->GetExtents(box));
        }
        else if (scaling)
        {
            e->Scale(m_UnitsFactor);
            if (e->KeepsExtents() || e->GetKind() <= BM_KIND_STYLED_POINT)
                m_Extents.Include(e->GetExtents(box));
        }
        else if (e->KeepsExtents() || e->GetKind() <= BM_KIND_STYLED_POINT)
        {
            // Every element counts in the layer's extents, so that an element outside a stale
            // header box is still indexed, drawn and found.
            m_Extents.Include(e->GetExtents(box));
        }
        if (!memoryChecked && runningTotal != 0 && runningTotal % 3125 != 0)
        {
            // The host's available memory against the same limit as the main window's warning,
            // which lies well above what the system keeps back before it swaps or ends programs.
            // The question is not asked here: a box runs the message loop, and a paint, a timer
            // or a script would meet the layer half loaded (or take it away under the load).
            // The load stops with the layer unloaded, and the caller asks.
            const DWORD free = services.GetFreeMemoryKB();
            if (free < LowMemoryWarningKB())
            {
                AbandonLoad(driver);
                if (notes)
                    notes->lowMemoryKB = free;
                return true;
            }
        }
        runningTotal += n;
        if (progress && tapped)
        {
            cancelled = true;
            AbandonLoad(driver);
            return true;
        }
    }
    SetCurrentHeap(nullptr);
    // A file whose format library stopped at damaged data is not shown in part: the load fails
    // and the layer says why.
    if (!driver->GetReadError().IsEmpty())
    {
        m_LoadError = driver->GetReadError();
        AbandonLoad(driver);
        return false;
    }
    if (m_PointCount == 0)
    {
        AbandonLoad(driver);
        return true;
    }
    // The notices are said when the layer is whole, never while it is half loaded.
    CLayerLoadNotes said;
    CLayerLoadNotes& notices = notes ? *notes : said;
    if (m_UnsupportedCount > 0)
    {
        CString text;
        text.Format(LoadResString(IDS_BM_UNSUPPORTED), static_cast<int>(m_UnsupportedCount),
                    m_FileName.GetString());
        notices.texts.push_back(text);
    }
    // What the driver passed over (damaged elements, malformed lines), in one box per load.
    if (!driver->GetLoadNotes().empty())
    {
        CString text = m_FileName + L":";
        for (const CString& note : driver->GetLoadNotes())
            text += L"\n" + note;
        notices.texts.push_back(text);
    }
    // A drawing's block references that were passed over (and why), in one box per load.
    if (const auto* dxf = dynamic_cast<const CDxfBasemapFile*>(driver); dxf && !dxf->GetLoadMessages().empty())
    {
        CString text = m_FileName + L":";
        for (const CString& note : dxf->GetLoadMessages())
            text += L"\n" + note;
        notices.texts.push_back(text);
    }
    m_TypeName = driver->GetTypeName();
    m_FeatureKind = driver->GetFeatureKind();
    m_ElementCount = static_cast<int32_t>(nextNumber - 1);
    {
        // The extents the driver reports (a file header's box) can be stale; the layer keeps the
        // union of both so that no element lies outside its layer.
        CBoundingBox fileBox;
        if (!m_IsLatLon && !scaling)
            m_Extents.Include(driver->GetExtents(fileBox));
    }
    {
        CLayerInfoFile info(GetFullPath(), false);
        info.WriteExtents(m_Extents);
    }
    m_Loaded = true;
    SetCurrentHeap(nullptr);
    delete driver;
    const bool built = BuildElementArray();
    // The last step: nothing of the layer is touched once a box has run the message loop.
    for (const CString& text : said.texts)
        ShowMessage(text, 0);
    return built;
}

bool CVectorLayer::BuildElementArray()
{
    if (!m_Elements.Reserve(static_cast<uint32_t>(m_ElementCount)))
        return false;
    for (int32_t number = 1; number <= m_ElementCount; ++number)
    {
        if (static_cast<size_t>(number) > m_RecordMap.size() || !m_RecordMap[static_cast<size_t>(number - 1)])
            return false;
        m_Elements.Add(m_RecordMap[static_cast<size_t>(number - 1)]);
    }
    m_RecordMap.clear();
    m_RecordMap.shrink_to_fit();
    return true;
}

CBasemapElement* CVectorLayer::GetElement(uint32_t number) const
{
    CBasemapElement* e = m_Elements.GetAt(number);
    return e && e->GetNumber() == number ? e : nullptr;
}

void CVectorLayer::Unload()
{
    CheckPassUse(m_PassOwner.get(), "a layer's elements, label cache and fonts (unload)");
    SetCurrentHeap(m_Heap);
    m_LabelCache.reset();
    delete m_AttrTable;
    m_AttrTable = nullptr;
    delete m_LabelFont;
    m_LabelFont = nullptr;
    for (CBasemapElement* e : m_RecordMap)
        delete e;
    m_RecordMap.clear();
    // Elements whose memory lies wholly on the layer heap are dropped with the heap below; the
    // others (parts lists, texts) are deleted one by one.
    const bool dropAll = CLayerHeap::FromHandle(m_Heap) != nullptr;
    while (!m_Elements.IsEmpty())
    {
        CBasemapElement* e = m_Elements.RemoveLast();
        if (e && !(dropAll && OwnsOnlyHeapMemory(e->GetKind())))
            delete e;
    }
    // The storage itself goes back too: an unloaded layer holds no memory of its elements.
    m_Elements.Release();
    std::vector<CBasemapElement*>().swap(m_RecordMap);
    std::vector<std::unique_ptr<CBasemapBlock>>().swap(m_Blocks);
    std::vector<CBlockCursor>().swap(m_Query.m_Cursors);
    m_EditBlock.Clear();
    m_EditBlock.m_Box.Reset();
    delete m_FeatureFont;
    m_FeatureFont = nullptr;
    m_Loaded = false;
    m_PointCount = 0;
    m_ElementCount = 0;
    SetCurrentHeap(nullptr);
    // The basemap's undo record frees its copy of an element of this layer first.
    BasemapServices().OnLayerUnload(this);
    if (dropAll)
        CLayerHeap::FromHandle(m_Heap)->Release();
}

void CVectorLayer::ReplaceFonts(CFont* labelFont, CFont* featureFont)
{
    CheckSettingsOwned("a layer's fonts");
    delete m_LabelFont;
    m_LabelFont = labelFont;
    delete m_FeatureFont;
    m_FeatureFont = featureFont;
}

void CVectorLayer::ResetDisplaySettings()
{
    CheckSettingsOwned("a layer's display settings");
    m_LineWidth = 1;
    m_Color = 0;
    m_UseMaxZoom = m_UseMinZoom = false;
    m_MaxZoom = m_MinZoom = 0.0;
    m_UseMaxLabels = m_UseMinLabels = false;
    m_MaxLabels = m_MinLabels = 0.0;
    m_ColorOverride = m_WidthOverride = m_AllowFill = m_ForceFill = m_SymbolOverride = false;
    m_DefaultLabelFont = m_DefaultFeatureFont = true;
    m_SymbolStyle = 32;
    m_SymbolSize = 6;
}

void CVectorLayer::CopySettings(const CVectorLayer& o)
{
    CheckSettingsOwned("a layer's display settings");
    m_Shown = o.m_Shown;
    m_ShowLabel = o.m_ShowLabel;
    m_LineWidth = o.m_LineWidth;
    m_LineStyle = o.m_LineStyle;
    m_Color = o.m_Color;
    m_Order = o.m_Order;
    m_Active = o.m_Active;
    m_LabelField = o.m_LabelField;
    m_ShowPopup = o.m_ShowPopup;
    m_ShowAttr = o.m_ShowAttr;
    m_UseMinZoom = o.m_UseMinZoom;
    m_UseMaxZoom = o.m_UseMaxZoom;
    m_MaxZoom = o.m_MaxZoom;
    m_MinZoom = o.m_MinZoom;
    m_UseMinLabels = o.m_UseMinLabels;
    m_UseMaxLabels = o.m_UseMaxLabels;
    m_MaxLabels = o.m_MaxLabels;
    m_MinLabels = o.m_MinLabels;
    m_SymbolSize = o.m_SymbolSize;
    m_SymbolStyle = o.m_SymbolStyle;
    m_LabelCenter = o.m_LabelCenter;
    m_DefaultLabelFont = o.m_DefaultLabelFont;
    m_LabelFontSize = o.m_LabelFontSize;
    m_DefaultFeatureFont = o.m_DefaultFeatureFont;
    m_FeatureFontSize = o.m_FeatureFontSize;
    m_AllowFill = o.m_AllowFill;
    m_ForceFill = o.m_ForceFill;
    m_ColorOverride = o.m_ColorOverride;
    m_WidthOverride = o.m_WidthOverride;
    m_SymbolOverride = o.m_SymbolOverride;
    m_TypeName = o.m_TypeName;
    m_FeatureKind = o.m_FeatureKind;
    m_Theme->CopyFrom(*o.m_Theme);
    m_LoadedWithTheme = o.m_LoadedWithTheme;
}

bool CVectorLayer::WriteLayerInfoSettings()
{
    CLayerInfoFile info(GetFullPath(), false);
    const bool display = info.WriteDisplay(*this);
    const bool zoom = info.WriteZoomLimits(*this);
    const bool labels = info.WriteLabelSettings(*this);
    // The fields reach the disk when the file is closed.
    return info.Close() && display && zoom && labels;
}

void CVectorLayer::ReadLayerInfoSettings()
{
    if (!FileExists(BuildLayerInfoPath(GetFullPath(), 0)))
        return;
    CheckSettingsOwned("a layer's display settings");
    CLayerInfoFile info(GetFullPath(), false);
    info.ReadDisplay(*this);
    info.ReadZoomLimits(*this);
    info.ReadLabelSettings(*this);
}

void CVectorLayer::EnsureLayerInfoUnits(int32_t units)
{
    // A file whose own unit is outside the distance-unit table keeps that unit: the default is
    // for a layer that has none.
    CLayerInfoFile info(GetFullPath(), false);
    if (info.HasOwnUnit())
        return;
    info.Close();
    CLayerInfoFile writer(GetFullPath(), false);
    writer.WriteLinearUnits(units);
}

void CVectorLayer::EnsureLayerInfoCoordSys()
{
    CLayerInfoFile info(GetFullPath(), false);
    CCoordSysRef current;
    if (info.GetCoordSys(current))
        return;
    info.Close();
    CCoordSysRef setting;
    BasemapServices().GetCoordSysSetting(setting);
    CLayerInfoFile writer(GetFullPath(), false);
    writer.WriteCoordSys(setting);
}

void CVectorLayer::EnsureLayerInfoPreview()
{
    {
        CLayerInfoFile info(GetFullPath(), false);
        std::vector<unsigned char> picture(kPreviewBytes);
        if (info.ReadPreview(kPreviewBytes, picture.data()))
            return;
    }
    BasemapServices().MakeLayerPreview(*this);
}
