// The program's side of Find and of Record Info: the shown basemap layers with attribute tables
// are searched with the logged data, Go To highlights a logged feature (or selects a layer's
// element) on the view's map and zooms to it, View pages through the results in Record Info, and
// the docked-attribute-window setting is the application's. Logged Data Info's Go To and
// Edit/View come here too.
#include "shell/BasemapElementExtents.h"
#include "shell/COrvaFieldApp.h"

#include "attributes/FoundRecordDlg.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CLayerFindResult.h"
#include "basemap/CVectorLayer.h"
#include "foundation/AppHelpers.h"
#include "logging/CFindDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CUdfFeatureRecord.h"

#include <map>
#include <mutex>

namespace
{
CMapControl* ActiveMap()
{
    return dynamic_cast<CMapControl*>(GetActiveMapControl());
}

CString LayerFile(const CVectorLayer& layer)
{
    return layer.m_Folder + layer.m_FileName;
}

// The file of each layer Find listed, by the handle its entries and results carry.
std::map<const void*, CString>& ListedLayerFiles()
{
    static std::map<const void*, CString> files;
    return files;
}

// The layer a Find entry, result or Record Info page names, when it is still one of the basemap's
// layers: Find's and Record Info's loops let a script open another project, whose configuration
// frees the layers the dialog listed. Null for a layer that went, also when another project's
// layer was made where it was (the same address) and reads another file.
CVectorLayer* LiveLayer(void* layerObject)
{
    CBasemap* basemap = CBasemap::GetApp();
    if (!basemap || !layerObject)
        return nullptr;
    const auto listed = ListedLayerFiles().find(layerObject);
    for (CVectorLayer* layer : basemap->GetLayers())
        if (layer == layerObject)
            return listed == ListedLayerFiles().end() || LayerFile(*layer) == listed->second ? layer : nullptr;
    return nullptr;
}

void SetFollowLocation(bool on)
{
    if (COrvaFieldApp* app = GetOrvaApp())
        app->m_FollowLocation = on;
}

// The shown, loaded layers of the basemap that have an attribute table, in layer order.
std::vector<CFindLayer> SearchableLayers()
{
    std::vector<CFindLayer> found;
    CBasemap* basemap = CBasemap::GetApp();
    if (!basemap)
        return found;
    for (CVectorLayer* layer : basemap->GetLayers())
    {
        if (!layer || !layer->m_Shown || !layer->m_Loaded || !layer->HasAttributeTable() ||
            !layer->m_AttrTable)
            continue;
        CFindLayer entry;
        // The layer's search matches the chosen name against its file name.
        entry.name = layer->m_FileName;
        const CBasemapAttrTable& table = *layer->m_AttrTable;
        for (INT_PTR i = 0; i < table.m_FieldNames.GetSize(); ++i)
        {
            entry.fields.push_back(table.m_FieldNames[i]);
            const size_t index = static_cast<size_t>(i);
            entry.fieldTypes.push_back(index < table.m_FieldTypes.size() ? table.m_FieldTypes[index]
                                                                         : BM_FIELD_TEXT);
        }
        entry.layer = layer;
        ListedLayerFiles()[layer] = LayerFile(*layer);
        entry.find =
            [object = static_cast<void*>(layer)](const CFeatureFilter& filter, std::vector<int>& records)
        {
            CVectorLayer* live = LiveLayer(object);
            CLayerFindResult result;
            if (!live || !live->FindRecords(filter, result))
                return false;
            for (uint32_t record : result.m_Records)
                records.push_back(static_cast<int>(record));
            return true;
        };
        found.push_back(std::move(entry));
    }
    return found;
}

// Go To on a layer's record: the element becomes the basemap's selection, its layer the active
// one, and the view's map zooms to it with a fifth of its size around it.
void* GoToRecord(void* layerObject, int record)
{
    CVectorLayer* layer = LiveLayer(layerObject);
    if (!layer || record <= 0)
        return nullptr;
    CBasemapElement* element = layer->GetElement(static_cast<uint32_t>(record));
    CMapControl* map = ActiveMap();
    if (!element || !map)
        return element;
    SetFollowLocation(false);
    CBasemap* basemap = CBasemap::GetApp();
    if (!basemap || !basemap->GetActiveLayer())
        return element;
    if (basemap->GetActiveLayer() != layer)
        basemap->SetActiveLayer(layer, false);
    basemap->SetSelection(element, layer, 0);
    CBasemapElementExtents extents(element);
    map->ZoomToElement(&extents, 0.2);
    return element;
}

// Record Info over the results; a result whose feature was deleted is left out of the paging.
int ShowRecordInfo(const std::vector<CFindResult>& results, int current)
{
    std::vector<CFoundEntry> entries;
    std::vector<int> rows;
    entries.reserve(results.size());
    int first = -1;
    for (size_t i = 0; i < results.size(); ++i)
    {
        const CFindResult& r = results[i];
        // A feature deleted since the search is not shown.
        if (!r.object || (r.kind == 1 && static_cast<const CUdfFeatureRecord*>(r.object)->IsDeleted()))
            continue;
        if (static_cast<int>(i) == current)
            first = static_cast<int>(entries.size());
        entries.push_back({r.kind, r.id, r.object});
        rows.push_back(static_cast<int>(i));
    }
    if (first < 0)
        return current;
    std::vector<CFoundEntry*> shown;
    for (CFoundEntry& entry : entries)
        shown.push_back(&entry);
    CFoundRecordDlg dlg(ShellMainWindow());
    dlg.SetRecords(&shown, shown[static_cast<size_t>(first)]);
    dlg.DoModal();
    const CFoundEntry* last = dlg.GetResultEntry();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == last)
            return rows[i];
    return current;
}

// The element most recently handed to Record Info, as its map zooms to it.
CBasemapElementExtents& ShownElement()
{
    static CBasemapElementExtents shown;
    return shown;
}
} // namespace

// Switches "Follow Current Location" off, highlights the feature on the view's map and zooms to
// it; false when the view has no map.
bool ShellGoToFeature(CUdfFeatureRecord* feature)
{
    CMapControl* map = ActiveMap();
    if (!map || !feature)
        return false;
    SetFollowLocation(false);
    map->HighlightFeature(feature);
    map->ZoomToFeature(feature);
    return true;
}

void InstallFindServices()
{
    CFindServices& find = FindServices();
    find.layers = [] { return SearchableLayers(); };
    find.goToFeature = [](CUdfFeatureRecord* feature) { return ShellGoToFeature(feature); };
    find.goToRecord = [](void* layer, int record) { return GoToRecord(layer, record); };
    find.showRecordInfo = [](const std::vector<CFindResult>& results, int current)
    { return ShowRecordInfo(results, current); };
    find.getDockedAttr = [] { return GetOrvaApp() && GetOrvaApp()->m_DockedAttr; };
    find.setDockedAttr = [](bool on)
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->m_DockedAttr = on;
    };

    CFoundRecordEnvironment& env = FoundRecordEnvironment();
    env.getFollowGps = [] { return GetOrvaApp() && GetOrvaApp()->m_FollowLocation; };
    env.setFollowGps = [](bool on) { SetFollowLocation(on); };
    // While a basemap record is shown, its element is drawn selected whatever the map mode.
    env.setForceFeatureLabels = [](bool on)
    {
        if (CBasemap* basemap = CBasemap::GetApp())
            basemap->SetForceFeatureLabels(on);
    };
    env.loadRecord = [](void* layerObject, uint32_t element, std::vector<std::pair<CString, CString>>& pairs)
    {
        CVectorLayer* layer = LiveLayer(layerObject);
        if (!layer || !layer->GetAttributeTable() || !layer->m_AttrTable)
            return false;
        CBasemapAttrTable& table = *layer->m_AttrTable;
        std::lock_guard<std::recursive_mutex> lock(table.GetLock());
        if (!table.LoadRecord(element))
            return false;
        for (const CBasemapAttrValue* value : table.m_CurrentRecord)
            if (value)
                pairs.emplace_back(value->m_strName, value->m_strValue);
        return true;
    };
    env.layerName = [](void* layer)
    {
        const CVectorLayer* live = LiveLayer(layer);
        return live ? live->m_FileName : CString();
    };
    env.getElement = [](void* layer, uint32_t element) -> const IMapElement*
    {
        CVectorLayer* live = LiveLayer(layer);
        CBasemapElement* e = live ? live->GetElement(element) : nullptr;
        if (!e)
            return nullptr;
        ShownElement().m_pElement = e;
        return &ShownElement();
    };
    env.setSelection = [](const IMapElement* element, void* layer)
    {
        const auto* shown = dynamic_cast<const CBasemapElementExtents*>(element);
        CBasemap* basemap = CBasemap::GetApp();
        if (CVectorLayer* live = LiveLayer(layer); shown && basemap && live)
            basemap->SetSelection(shown->m_pElement, live, 0);
    };
}
