// The basemap configuration file: write, read and the rewrite after a pack file was unpacked; and
// the reader of APM map files.
#include "basemap/CBasemapConfigFile.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/CIniFile.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "geometry/CTextFile.h"
#include "imaging/CImageSequence.h"
#include "res/BasemapRes.h"

#include "ui/WinApp.h"

#include <algorithm>
#include <vector>

namespace
{
const wchar_t kHeader[] = L"HEADER";

// Builds the section names without padding, so prefix IMAGE and number 12 give IMAGE12. Write,
// Read and RewriteUnpacked all use it and so agree on the names.
CString Numbered(const wchar_t* prefix, int n)
{
    CString s;
    s.Format(L"%s%d", prefix, n);
    return s;
}

// Pads the class index to at least three digits, so THM_LOW_ and 7 give THM_LOW_007. Write and
// Read must both build the keys here, or saved classes would not be found again.
CString ClassKey(const wchar_t* prefix, int index)
{
    CString s;
    s.Format(L"%s%03d", prefix, index);
    return s;
}

// The prefixes Read tries when it decides whether a class exists. They have to match the keys that
// Write stores for a class.
const wchar_t* const kClassKeys[] = {L"THM_LOW_", L"THM_HIGH_", L"THM_STRING_",
                                     L"THM_COLOR_", L"THM_SIZE_", L"THM_STYLE_"};

// Takes a snapshot of the image pointers in list order. The pointers are only borrowed, and Read
// uses the snapshot to compare the list before and after an image is added.
std::vector<CImage*> ImagesOf(const CImageSequence& images)
{
    std::vector<CImage*> list;
    for (int i = 0; i < images.GetNumImages(); ++i)
        list.push_back(images.GetImage(static_cast<unsigned long>(i)));
    return list;
}

// The image the last AddImage put into the list: not always the last one, since a navigator tile
// goes before the tiles of its own and larger scales.
CImage* ImageAdded(const CImageSequence& images, const std::vector<CImage*>& before)
{
    // The first pointer that the earlier snapshot lacks is the new image: with A, C before and A,
    // B, C after, the result is B. When nothing new is found the result is null, which the caller
    // has to check.
    for (CImage* image : ImagesOf(images))
        if (std::find(before.begin(), before.end(), image) == before.end())
            return image;
    return nullptr;
}
} // namespace

CString CBasemapConfigFile::GetPath() const
{
    // A bare name lies in the storage folder. Map Layers' "Load" names the file the user chose by
    // its full path (it may lie in a data folder elsewhere), which is taken as it stands.
    if (!m_Name.IsEmpty() && m_Name[0] == L'\\')
        return m_Name;
    // The two parts are joined as they are, with no separator put between them, so the storage
    // folder has to end with one.
    return BasemapServices().GetStorageFolder() + m_Name;
}

bool CBasemapConfigFile::Write()
{
    // Having no basemap or no file name is not an error: there is nothing to save, and the caller
    // gets success.
    if (!m_Basemap || m_Name.IsEmpty())
        return true;
    CWaitCursor wait;
    CIniFile ini(GetPath(), BasemapServices().GetFileEncoding() == 1);
    // Read accepts exactly this version number, so the two have to be changed together.
    ini.SetInt(kHeader, L"BMC_VERSION", 2, true);
    ini.SetString(kHeader, L"DESCRIPTION",
                  L"ORVA Varira for Windows CE Basemap Configuration File. Saved by ORVA Varira. Manual edits may be "
                  L"lost.",
                  true);
    ini.SetString(kHeader, L"DATE", L"Sep 13 2010", true);

    CImageSequence& images = BasemapHost().GetImages();
    // One counter runs through both image loops. With two kept images and three open ones, the
    // kept ones become IMAGE0 and IMAGE1 and the open ones IMAGE2 to IMAGE4, so the numbers have
    // no gap.
    int section = 0;
    // The images of the file that did not open when it was read keep their place in it.
    for (const CBasemap::CKeptImage& kept : m_Basemap->m_KeptImages)
    {
        const CString name = Numbered(L"IMAGE", section++);
        ini.SetString(name, L"FILENAME", kept.file, true);
        ini.SetInt(name, L"SHOW", kept.show, true);
        ini.SetInt(name, L"CONTRAST", kept.contrast, true);
        ini.SetInt(name, L"BRIGHT", kept.bright, true);
        ini.SetInt(name, L"DISPLAY", kept.display, true);
        ini.SetInt(name, L"LINEARUNITS", kept.linearUnits, true);
    }
    for (int i = 0; i < images.GetNumImages(); ++i)
    {
        CImage* image = images.GetImage(static_cast<unsigned long>(i));
        // An image without a file name could not be read back, and its empty name would end the
        // reading of the images after it.
        if (!image || image->GetFilePath().IsEmpty())
            continue;
        // Consecutive numbers: the reader stops at the first missing one.
        const CString name = Numbered(L"IMAGE", section++);
        ini.SetString(name, L"FILENAME", image->GetFilePath(), true);
        ini.SetInt(name, L"SHOW", image->IsShown() ? 1 : 0, true);
        ini.SetInt(name, L"CONTRAST", image->GetContrast(), true);
        ini.SetInt(name, L"BRIGHT", image->GetBrigthness(), true);
        // The display type and the linear units are stored as the numbers of their enum values and
        // cast back on reading. Renumbering either enum would change the meaning of files already
        // saved.
        ini.SetInt(name, L"DISPLAY", static_cast<int>(image->GetDisplayContrastType()), true);
        ini.SetInt(name, L"LINEARUNITS", static_cast<int>(image->GetLinearUnits()), true);
    }

    int number = 0;
    for (CVectorLayer* layer : m_Basemap->m_Layers)
    {
        const CString s = Numbered(L"VECTOR", number++);
        // Flags are stored as 1 or 0; the matching helper in Read takes any number but 0 as set.
        auto flag = [&](const wchar_t* key, bool v) { ini.SetInt(s, key, v ? 1 : 0, true); };
        // Folder and file name are stored as one path, which Read splits again into the same two
        // members.
        ini.SetString(s, L"FILENAME", layer->m_Folder + layer->m_FileName, true);
        flag(L"SHOW", layer->m_Shown);
        flag(L"IS_LAT_LON", layer->m_IsLatLon);
        flag(L"SHOW_ATTR", layer->m_ShowAttr);
        flag(L"SHOW_LABEL", layer->m_ShowLabel);
        flag(L"SHOW_POPUP", layer->m_ShowPopup);
        // The basemap's active layer is marked even if its own flag is not set, so that the choice
        // is still there after the file is read again.
        flag(L"ACTIVE", layer->m_Active || layer == m_Basemap->GetActiveLayer());
        // Only the low 16 bits are kept, so a width of 0x10003 is stored as 3. Read applies the
        // same mask.
        ini.SetInt(s, L"LINEWIDTH", layer->m_LineWidth & 0xFFFF, true);
        ini.SetInt(s, L"LINESTYLE", layer->m_LineStyle, true);
        ini.SetInt(s, L"RGB_COLOR", static_cast<int>(layer->m_Color), true);
        ini.SetString(s, L"ATTR_LABEL", layer->m_LabelField, true);
        // Each limit is written whether or not its flag is on, so a zoom or label limit that is
        // switched off keeps its value for later.
        flag(L"USE_MINZOOM", layer->m_UseMinZoom);
        ini.SetDouble(s, L"MINZOOM", layer->m_MinZoom, true);
        flag(L"USE_MAXZOOM", layer->m_UseMaxZoom);
        ini.SetDouble(s, L"MAXZOOM", layer->m_MaxZoom, true);
        flag(L"USE_MINLABELS", layer->m_UseMinLabels);
        ini.SetDouble(s, L"MIN_LABELS", layer->m_MinLabels, true);
        flag(L"USE_MAXLABELS", layer->m_UseMaxLabels);
        ini.SetDouble(s, L"MAX_LABELS", layer->m_MaxLabels, true);
        // A stored size of 0 stands for the default font, so no separate flag is needed. Read
        // turns 0 back into the default setting; the feature font below works the same way.
        ini.SetInt(s, L"LABEL_FONT", layer->m_DefaultLabelFont ? 0 : layer->m_LabelFontSize.Get(), true);
        flag(L"LABEL_CENTER", layer->m_LabelCenter);
        flag(L"ALLOW_FILL", layer->m_AllowFill);
        flag(L"FORCE_FILL", layer->m_ForceFill);
        flag(L"COLOR_OVERRIDE", layer->m_ColorOverride);
        flag(L"WIDTH_OVERRIDE", layer->m_WidthOverride);
        flag(L"SYMBOL_OVERRIDE", layer->m_SymbolOverride);
        ini.SetInt(s, L"SYMBOL_STYLE", layer->m_SymbolStyle, true);
        ini.SetInt(s, L"SYMBOL_SIZE", layer->m_SymbolSize, true);
        ini.SetInt(s, L"FEATURE_FONT", layer->m_DefaultFeatureFont ? 0 : layer->m_FeatureFontSize.Get(),
                   true);
        ini.SetInt(s, L"ORDER", layer->m_Order, true);
        CLayerThemeData theme;
        // The theme is copied into a plain data object first, and everything below is written from
        // that copy. Only the enable flag comes from the layer itself.
        layer->GetTheme().GetConfigData(theme);
        flag(L"THM_ENABLE", layer->IsThemeEnabled());
        flag(L"THM_RECOMPUTE", theme.recompute);
        ini.SetString(s, L"THM_FIELD", theme.field, true);
        ini.SetInt(s, L"THM_FEAT_TYPE", theme.featureKind, true);
        ini.SetInt(s, L"THM_FIELD_TYPE", theme.valueKind, true);
        ini.SetInt(s, L"THM_RGB_START", static_cast<int>(theme.rgbStart), true);
        ini.SetInt(s, L"THM_RGB_END", static_cast<int>(theme.rgbEnd), true);
        flag(L"THM_RGB_SET", theme.rgbSet);
        flag(L"THM_RGB_RAMP", theme.rgbRamp);
        ini.SetInt(s, L"THM_SIZE_START", theme.sizeStart, true);
        ini.SetInt(s, L"THM_SIZE_END", theme.sizeEnd, true);
        ini.SetInt(s, L"THM_STYLE", theme.style, true);
        flag(L"THM_SIZE_USE", theme.sizeUse);
        ini.SetInt(s, L"THM_NUM_CLASS_BREAKS", theme.classBreaks, true);
        ini.SetDouble(s, L"THM_MIN_RANGE", theme.minRange, true);
        ini.SetDouble(s, L"THM_MAX_RANGE", theme.maxRange, true);
        // This flag is stored as a floating-point number, unlike the others, and Read fetches it
        // with GetDouble. Both sides have to keep the same form.
        ini.SetDouble(s, L"THM_PART_MAT", theme.partMat ? 1.0 : 0.0, true);
        flag(L"THM_MANUAL_RANGE", theme.manualRange);
        // Read uses this count as the upper limit for its class loop, so a class stored beyond it
        // would not be read.
        ini.SetInt(s, L"THM_NUM_CLASSES", static_cast<int>(theme.classes.size()), true);
        for (size_t i = 0; i < theme.classes.size(); ++i)
        {
            const CLayerThemeClassData& c = theme.classes[i];
            const int k = static_cast<int>(i);
            ini.SetDouble(s, ClassKey(L"THM_LOW_", k), c.low, true);
            ini.SetDouble(s, ClassKey(L"THM_HIGH_", k), c.high, true);
            ini.SetString(s, ClassKey(L"THM_STRING_", k), c.text, true);
            ini.SetInt(s, ClassKey(L"THM_COLOR_", k), static_cast<int>(c.color), true);
            ini.SetInt(s, ClassKey(L"THM_SIZE_", k), c.size, true);
            ini.SetInt(s, ClassKey(L"THM_STYLE_", k), c.style, true);
        }
    }
    if (!ini.Write())
        return false;
    // The name is taken over only after the write succeeded. After a failure the basemap keeps the
    // configuration file name it had before.
    m_Basemap->m_strConfigFile = m_Name;
    return true;
}

bool CBasemapConfigFile::Read(bool withImages)
{
    if (!m_Basemap || m_Name.IsEmpty())
        return true;
    CWaitCursor wait;
    CIniFile ini(GetPath(), false);
    // Until this file has read, no edit of the layers is kept in a configuration file.
    m_Basemap->m_strConfigFile.Empty();
    if (!ini.Read())
    {
        // An unreadable file leaves the basemap without its layers, and the user is told which
        // file failed.
        m_Basemap->ClearLayers();
        CString text;
        text.Format(LoadResString(IDS_BM_CONFIG_READ_FAILED), m_Name.GetString());
        ShowMessage(text, 0);
        return false;
    }
    // A file without sections is refused without a message, and before the layers are stashed, so
    // the current layers are not touched.
    if (ini.GetSectionCount() == 0)
        return false;
    // The present layers have to be stashed before the first NewLayer below; MergeStashedLayers at
    // the end is the other half of this step.
    m_Basemap->StashLayers();
    m_Basemap->SetActiveLayer(nullptr, false);
    // A missing version key reads as 0 and is therefore refused just like a different version.
    if (ini.GetInt(kHeader, L"BMC_VERSION", 0) != 2)
    {
        ShowMessage(LoadResString(IDS_BM_CONFIG_CANNOT_READ) + m_Name + LoadResString(IDS_BM_CONFIG_WRONG_VERSION), 0);
        return false;
    }
    // Without this flag only the layers are read again, and both the open images and the kept ones
    // stay as they are.
    if (withImages)
    {
        CImageSequence& images = BasemapHost().GetImages();
        images.RemoveAll();
        m_Basemap->m_KeptImages.clear();
        // The loop has no count to go by and ends at the first number without a file name. With
        // IMAGE0, IMAGE1 and IMAGE3 in the file, IMAGE3 is not reached.
        for (int i = 0;; ++i)
        {
            const CString s = Numbered(L"IMAGE", i);
            const CString file = ini.GetString(s, L"FILENAME", CString());
            if (file.IsEmpty())
                break;
            // The snapshot has to be taken before AddImage, because the new image is found by
            // comparing the list with it afterwards.
            const std::vector<CImage*> before = ImagesOf(images);
            if (const int added = images.AddImage(file, ForwardTransParams, InverseTransParams); added < 0)
            {
                // A damaged, missing or undrawable image is left out of the list (the user learns
                // which) and kept in the file.
                CBasemap::CKeptImage kept;
                // The settings are held as the raw numbers from the file, so that Write can put
                // the same values back although no image object exists.
                kept.file = file;
                kept.show = ini.GetInt(s, L"SHOW", 0);
                kept.contrast = ini.GetInt(s, L"CONTRAST", 0);
                kept.bright = ini.GetInt(s, L"BRIGHT", 0);
                kept.display = ini.GetInt(s, L"DISPLAY", 0);
                kept.linearUnits = ini.GetInt(s, L"LINEARUNITS", 0);
                m_Basemap->m_KeptImages.push_back(kept);
                // Only the result -2 brings up the message below. Other negative results keep the
                // entry and go on to the next image without one.
                if (added != -2)
                    continue;
                CString text;
                text.Format(L"Invalid or unsupported image file format:\n%s\n", file.GetString());
                ShowMessage(text, 0);
                continue;
            }
            // The new image is looked up by its pointer, since its place in the list can be
            // anywhere. If none is found, there is nothing to apply the settings to and the entry
            // is passed over.
            CImage* image = ImageAdded(images, before);
            if (!image)
                continue;
            image->SetShow(ini.GetInt(s, L"SHOW", 0) != 0);
            image->SetContrast(ini.GetInt(s, L"CONTRAST", 0));
            image->SetBrigthness(ini.GetInt(s, L"BRIGHT", 0));
            image->SetDisplayContrastType(static_cast<DISPLAY_TYPE>(ini.GetInt(s, L"DISPLAY", 0)));
            image->SetLinearUnits(static_cast<LINEAR_UNITS>(ini.GetInt(s, L"LINEARUNITS", 0)));
        }
    }
    // Layers are numbered like images, and the first missing or empty FILENAME ends the list. Each
    // entry before that creates one new layer.
    for (int n = 0;; ++n)
    {
        const CString s = Numbered(L"VECTOR", n);
        const CString file = ini.GetString(s, L"FILENAME", CString());
        if (file.IsEmpty())
            break;
        CVectorLayer* layer = m_Basemap->NewLayer();
        layer->m_Folder = GetFolderFromPath(file);
        layer->m_FileName = GetFileNameFromPath(file);
        auto flag = [&](const wchar_t* key) { return ini.GetInt(s, key, 0) != 0; };
        layer->SetShown(flag(L"SHOW"));
        layer->m_IsLatLon = flag(L"IS_LAT_LON");
        layer->m_ShowAttr = flag(L"SHOW_ATTR");
        layer->SetShowLabel(flag(L"SHOW_LABEL"));
        layer->m_ShowPopup = flag(L"SHOW_POPUP");
        // The active layer was cleared before this loop, so a file without an ACTIVE flag selects
        // none here. If several sections carry the flag, the call is made for each in file order.
        if (flag(L"ACTIVE"))
            m_Basemap->SetActiveLayer(layer, false);
        layer->SetLineWidth(ini.GetInt(s, L"LINEWIDTH", 0) & 0xFFFF);
        layer->SetLineStyle(ini.GetInt(s, L"LINESTYLE", 0));
        layer->SetColor(static_cast<COLORREF>(ini.GetInt(s, L"RGB_COLOR", 0)));
        layer->SetLabelField(ini.GetString(s, L"ATTR_LABEL", CString()));
        layer->SetUseMinZoom(flag(L"USE_MINZOOM"));
        layer->SetMinZoom(ini.GetDouble(s, L"MINZOOM", 0.0));
        layer->SetUseMaxZoom(flag(L"USE_MAXZOOM"));
        layer->SetMaxZoom(ini.GetDouble(s, L"MAXZOOM", 0.0));
        layer->SetUseMinLabels(flag(L"USE_MINLABELS"));
        layer->SetMinLabels(ini.GetDouble(s, L"MIN_LABELS", 0.0));
        layer->SetUseMaxLabels(flag(L"USE_MAXLABELS"));
        layer->SetMaxLabels(ini.GetDouble(s, L"MAX_LABELS", 0.0));
        // Size 0 selects the default font, as Write stores it; a stored 12 switches the default
        // off and sets size 12.
        const int labelFont = ini.GetInt(s, L"LABEL_FONT", 0);
        layer->SetDefaultLabelFont(labelFont == 0);
        layer->SetLabelFontSize(labelFont);
        layer->SetLabelCenter(flag(L"LABEL_CENTER"));
        layer->SetAllowFill(flag(L"ALLOW_FILL"));
        layer->SetForceFill(flag(L"FORCE_FILL"));
        layer->SetColorOverride(flag(L"COLOR_OVERRIDE"));
        layer->SetWidthOverride(flag(L"WIDTH_OVERRIDE"));
        layer->SetSymbolOverride(flag(L"SYMBOL_OVERRIDE"));
        layer->SetSymbolStyle(static_cast<uint16_t>(ini.GetInt(s, L"SYMBOL_STYLE", 0)));
        layer->SetSymbolSize(static_cast<uint16_t>(ini.GetInt(s, L"SYMBOL_SIZE", 0)));
        const int featureFont = ini.GetInt(s, L"FEATURE_FONT", 0);
        layer->SetDefaultFeatureFont(featureFont == 0);
        layer->SetFeatureFontSize(featureFont);
        layer->m_Order = ini.GetInt(s, L"ORDER", 0);

        CLayerTheme& theme = layer->GetTheme();
        // The theme is reset before the values from the file are applied, so that settings from
        // before do not mix with them.
        theme.ResetConfig();
        layer->EnableTheme(flag(L"THM_ENABLE"));
        // The settings are collected in a separate object and handed to the theme in one call,
        // after the classes have been added.
        CLayerThemeData d;
        d.recompute = flag(L"THM_RECOMPUTE");
        d.field = ini.GetString(s, L"THM_FIELD", CString());
        d.featureKind = ini.GetInt(s, L"THM_FEAT_TYPE", 0);
        d.valueKind = ini.GetInt(s, L"THM_FIELD_TYPE", 0);
        d.rgbStart = static_cast<COLORREF>(ini.GetInt(s, L"THM_RGB_START", 0));
        d.rgbEnd = static_cast<COLORREF>(ini.GetInt(s, L"THM_RGB_END", 0));
        d.rgbSet = flag(L"THM_RGB_SET");
        d.rgbRamp = flag(L"THM_RGB_RAMP");
        d.sizeStart = ini.GetInt(s, L"THM_SIZE_START", 0);
        d.sizeEnd = ini.GetInt(s, L"THM_SIZE_END", 0);
        // This number applies only when the key is missing; a stored 0 stays 0.
        d.style = ini.GetInt(s, L"THM_STYLE", 37);
        d.sizeUse = flag(L"THM_SIZE_USE");
        d.classBreaks = ini.GetInt(s, L"THM_NUM_CLASS_BREAKS", 0);
        d.minRange = ini.GetDouble(s, L"THM_MIN_RANGE", 0.0);
        d.maxRange = ini.GetDouble(s, L"THM_MAX_RANGE", 0.0);
        d.partMat = ini.GetDouble(s, L"THM_PART_MAT", 0.0) != 0.0;
        d.manualRange = flag(L"THM_MANUAL_RANGE");
        // Classes are read only for a theme that names a field. Without one the class list stays
        // empty, whatever count the file gives.
        if (!d.field.IsEmpty())
        {
            const int count = ini.GetInt(s, L"THM_NUM_CLASSES", 0);
            const int section = ini.FindSection(s);
            // The count is bounded by the classes the file holds: a class exists when any of its
            // six keys does.
            for (int i = 0; i < count; ++i)
            {
                bool present = false;
                for (const wchar_t* key : kClassKeys)
                    present = present || ini.FindKey(section, ClassKey(key, i)) >= 0;
                if (!present)
                    break;
                CLayerThemeClassData c;
                c.low = ini.GetDouble(s, ClassKey(L"THM_LOW_", i), 0.0);
                c.high = ini.GetDouble(s, ClassKey(L"THM_HIGH_", i), 0.0);
                c.text = ini.GetString(s, ClassKey(L"THM_STRING_", i), CString());
                // Class texts are held in upper case whatever case the file has, so code that
                // compares values with them has to allow for that.
                c.text.MakeUpper();
                c.color = static_cast<COLORREF>(ini.GetInt(s, ClassKey(L"THM_COLOR_", i), 0));
                // Size and style are cut to 16 bits, so a stored 65537 would become 1.
                c.size = static_cast<uint16_t>(ini.GetInt(s, ClassKey(L"THM_SIZE_", i), 0));
                c.style = static_cast<uint16_t>(ini.GetInt(s, ClassKey(L"THM_STYLE_", i), 0));
                d.classes.push_back(c);
            }
        }
        theme.SetConfigData(d);
    }
    // Merging comes after the last section, when all layers of the file exist with their settings.
    m_Basemap->MergeStashedLayers();
    // Only a complete read sets the name again. Each failure after it was emptied above leaves it
    // empty.
    m_Basemap->m_strConfigFile = m_Name;
    return true;
}

// Changes the file entry by entry and leaves the basemap in memory alone. Every image and vector
// path is moved to the given folder, with the file name replaced where the unpacking changed it.
bool CBasemapConfigFile::RewriteUnpacked(const CString& path, const CString& folder, const CStringArray& oldNames,
                                         const CStringArray& newNames, bool resetDisplay, bool resetColours)
{
    CIniFile ini(path, BasemapServices().GetFileEncoding() == 1);
    // The two name lists are parallel: entry i of one belongs to entry i of the other. Different
    // lengths are refused, since newNames is indexed by a position found in oldNames.
    if (!ini.Read() || ini.GetSectionCount() == 0 || oldNames.GetSize() != newNames.GetSize())
        return false;
    if (resetColours)
        ini.SetString(L"ALL_LAYERS", L"SELECTION_COLOR", L"0", true);
    if (resetDisplay)
    {
        ini.SetString(L"ALL_LAYERS", L"PROGRESSIVE_UPDATE", L"1", true);
        ini.SetString(L"ALL_LAYERS", L"UPDATE_INTERVAL", L"2", true);
    }
    // Counts matches over images and vectors together. Once it reaches the number of old names,
    // the list is no longer searched and the remaining entries keep their own file names.
    int matched = 0;
    for (const wchar_t* prefix : {L"IMAGE", L"VECTOR"})
    {
        const bool vector = prefix[0] == L'V';
        for (int n = 0;; ++n)
        {
            const CString s = Numbered(prefix, n);
            const CString value = ini.GetString(s, L"FILENAME", CString());
            if (value.IsEmpty())
                break;
            CString file;
            bool found = false;
            if (matched < oldNames.GetSize())
            {
                for (int i = 0; i < oldNames.GetSize(); ++i)
                {
                    // The whole stored path is compared, without regard to case, so an old name
                    // has to be given with the same folder as in the file.
                    if (value.CompareNoCase(oldNames[i]) == 0)
                    {
                        file = GetFileNameFromPath(newNames[i]);
                        ++matched;
                        found = true;
                        break;
                    }
                }
            }
            // An entry that matches no old name still moves to the new folder, under its present
            // file name.
            if (!found)
                file = GetFileNameFromPath(value);
            // The folder is put directly in front of the name, so it has to end with a separator.
            ini.SetString(s, L"FILENAME", folder + file, true);
            // Line width, fill and colour are reset for vector sections only; image sections get
            // nothing but the new path.
            if (vector && resetDisplay)
            {
                ini.SetString(s, L"LINEWIDTH", L"1", true);
                ini.SetString(s, L"ALLOW_FILL", L"0", true);
                ini.SetString(s, L"FORCE_FILL", L"0", true);
            }
            if (vector && resetColours)
                ini.SetString(s, L"RGB_COLOR", L"0", true);
        }
    }
    return ini.Write();
}

// ---------------------------------------------------------------------------------------------
// APM map files.

namespace
{
bool ReadApmLine(CTextFile& file, CString& line)
{
    const ULONGLONG length = file.GetLength();
    // The empty file is tested first because the length is unsigned, and 0 - 1 would wrap to a
    // huge number. In a file of 100 bytes reading stops at position 99, so a single last byte is
    // not taken as a line.
    if (length == 0 || file.GetPosition() >= length - 1)
        return false;
    return file.ReadString(line) != FALSE;
}

// Continues from the file position the caller has reached and reads on past the closing tag, so
// the caller then goes on with the text after this layer.
void ReadApmLayer(CBasemap* basemap, const CString& folder, CTextFile& file)
{
    CString line;
    while (ReadApmLine(file, line))
    {
        const int at = line.Find(L"<DATASET name=");
        if (at >= 0)
        {
            // The searched text is 14 characters long, and 1 more skips the opening quote. For
            // <DATASET name="Roads.shp"> at position 0 the name starts at 15, the closing quote is
            // at 24, and 9 characters are taken.
            const int start = at + 14 + 1;
            CString name;
            // A line that is cut off right after the equals sign would put the start beyond its
            // end. The name then stays empty, as it does without a closing quote, and matches
            // neither type below.
            if (start <= line.GetLength())
            {
                const int end = line.Find(L'"', start);
                if (end >= 0)
                    name = line.Mid(start, end - start);
            }
            // Lower case makes the extension tests work for names such as ROADS.SHP. The layer or
            // image is then also opened under the lower-case name.
            name.MakeLower();
            if (name.Find(L".shp") >= 0)
            {
                // The layer gets only its folder and file name; its other settings stay as
                // NewLayer made them.
                CVectorLayer* layer = basemap->NewLayer();
                layer->m_Folder = folder;
                layer->m_FileName = name;
            }
            else if (name.Find(L".jp2") >= 0)
            {
                BasemapHost().GetImages().AddImage(folder + name, ForwardTransParams, InverseTransParams);
            }
        }
        // Tested after the dataset, so a line that holds both a dataset and the closing tag still
        // delivers the dataset. A missing tag ends the loop at the end of the file.
        if (line.Find(L"</LAYER>") >= 0)
            break;
    }
}
} // namespace

bool ReadApmMapFile(CBasemap* basemap, const CString& folder, const CString& name)
{
    const CString path = folder + name;
    // The file is checked before the basemap, so a missing file is reported to the user even when
    // no basemap is given.
    if (!FileExists(path))
    {
        CString text;
        text.Format(LoadResString(IDS_BM_FILE_NOT_FOUND), path.GetString());
        ShowMessage(text, 0x10);
        return false;
    }
    if (!basemap)
        return false;
    CTextFile file(FALSE, FALSE);
    if (!file.Open(path, 0x4040))
        return false;
    CString line;
    // Both loops share one file position: each layer's lines are consumed by ReadApmLayer, and
    // this loop resumes behind them to look for the next layer. Text outside the layers is
    // skipped.
    while (ReadApmLine(file, line))
        if (line.Find(L"<LAYER name=") >= 0)
            ReadApmLayer(basemap, folder, file);
    file.Close();
    // Ends with the same merge as Read, once all layers of the map have been created.
    basemap->MergeStashedLayers();
    return true;
}
