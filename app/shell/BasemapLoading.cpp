// Loading the project's basemap configuration into the basemap and the background images,
// converting images given in latitude/longitude into the own tiled format in the project's
// projection, and the warning about shown layers whose coordinate system differs from the zone
// settings.
#include "shell/COrvaFieldApp.h"
#include "shell/ShellBasemap.h"
#include "shell/ShellHints.h"

#include "coordsys/CCoordSysRef.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImageSequence.h"
#include "project/COrvaFieldDoc.h"
#include "res/ShellRes.h"

#include "core/PassOwner.h"

#include "core/FileApi.h"
#include "geometry/draw/CMapProjection.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
bool FileThere(const CString& path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// The own-format copy of an image: the file name with its last three characters replaced.
CString OwnFormatName(const CString& path)
{
    return path.GetLength() >= 3 ? path.Left(path.GetLength() - 3) + L"OIF" : path + L"OIF";
}

// The readers learn an image's units while placing it: ask for the placement first.
bool IsLatLonImage(CImage* image)
{
    if (!image)
        return false;
    CAffine affine;
    image->GetImageToMapAffine(affine);
    return image->GetLinearUnits() == UNITS_DEGREES;
}

void AppendNames(CString& text, const std::vector<CString>& names)
{
    if (names.size() > 4)
        return;
    for (const CString& name : names)
        text += L"\n" + name;
}
} // namespace

void COrvaFieldApp::GetCoordSysSetting(CCoordSysRef& ref) const
{
    ref.Reset();
    if (m_UseZoneFile)
    {
        ref.SetName(m_ZoneFile);
        return;
    }
    const bool nad = m_ZoneMethod == 0;
    const int32_t values[5] = {0, m_ZoneMethod, nad ? m_ZoneSysNAD : m_ZoneSys3D,
                               nad ? m_ZoneHDatumNAD : m_ZoneHDatum3D, nad ? m_ZoneNAD : m_Zone3D};
    ref.SetValues(5, values);
}

CString COrvaFieldApp::GetCoordSysDescription() const
{
    CCoordSysRef ref;
    GetCoordSysSetting(ref);
    return ref.GetDescription();
}

bool COrvaFieldApp::ConvertImageAt(int index)
{
    // The image is read for its copy and then replaced: the raster pass stops first.
    bool converted = false;
    ChangeImages(
        [&](CImageSequence& images)
        {
            CImage* image = images.GetImage(static_cast<unsigned long>(index));
            if (!IsLatLonImage(image))
                return;
            const CString copy = OwnFormatName(image->GetFilePath());
            if (!FileThere(copy))
            {
                // Cancelled by the user or failed: no copy, and the image stays as it is.
                std::unique_ptr<CImage> made(CImage::TransformFromLLToProj(copy, *image, ForwardTransParams,
                                                                           InverseTransParams, nullptr));
                if (!made)
                    return;
            }
            // The copy takes the image's place only once it opens: it goes to the end of the list,
            // and the image leaves its slot after that.
            const int added = images.AddImage(copy, ForwardTransParams, InverseTransParams);
            for (int i = 0; i < images.GetNumImages(); ++i)
            {
                CImage* listed = images.GetImage(static_cast<unsigned long>(i));
                // A copy that was listed but did not open goes again.
                if (added == 0 && listed != image && listed->GetFilePath() == copy && !listed->IsOpen())
                {
                    images.RemoveImage(static_cast<unsigned long>(i));
                    return;
                }
                if (added == 1 && listed == image)
                {
                    images.RemoveImage(static_cast<unsigned long>(i));
                    converted = true;
                    return;
                }
            }
        });
    return converted;
}

void COrvaFieldApp::ConvertLatLonImages()
{
    // An image moved to the end as its converted copy leaves its slot to the next image, which is
    // looked at before moving on; the copies at the end are in the own format and not converted
    // again. Each image is looked at once.
    int remaining = m_Images.GetNumImages();
    int index = 0;
    while (remaining-- > 0 && index < m_Images.GetNumImages())
    {
        if (!ConvertImageAt(index))
            ++index;
    }
}

bool COrvaFieldApp::CheckProjections(bool force)
{
    // Missing or 0: the warning is on.
    const UINT dontShow = GetProfileInt(L"View", L"DONTShowProjectionWarning", 0);
    if (dontShow != 0 && !force)
        return false;

    int displayed = 0;
    std::vector<CString> different, unprojected;
    // The automatic UTM setting has no zone of its own (zone 0): the project's zone is the one
    // the conversions chose for the last position. A layer in a UTM zone of the same system and
    // datum differs only when it lies in another zone than that one; before the first position
    // there is nothing to compare its zone with.
    const int system = m_ZoneMethod == 0 ? m_ZoneSysNAD : m_ZoneSys3D;
    const bool automaticUtm = !m_UseZoneFile && (m_ZoneMethod == 0 ? m_ZoneNAD : m_Zone3D) == 0 &&
                              system == GetUTMIndex(m_ZoneMethod, true);
    // The images shown, each once: one converted to the own format moves to the end of the list
    // and leaves its slot to the next image.
    int remaining = m_Images.GetNumImages();
    int index = 0;
    while (remaining-- > 0 && index < m_Images.GetNumImages())
    {
        CImage* image = m_Images.GetImage(static_cast<unsigned long>(index));
        if (!image || !image->IsShown())
        {
            ++index;
            continue;
        }
        ++displayed;
        const CString name = image->GetFileName();
        bool matches = true;
        CMapProjection projection;
        // A system the file names by its code is compared with the zone by what it is. An image in
        // latitude/longitude is converted into the zone (below), as a layer in latitude/longitude
        // is converted when it loads: neither differs.
        const bool latLon = IsLatLonImage(image);
        const int same =
            latLon ? -1 : Geodetic_IsSameSystem(&InverseTransParams, image->GetCoordSysDefinition().c_str());
        if (latLon)
            matches = true;
        else if (same >= 0)
            matches = same == 1;
        else if (image->GetProjectionInfo(projection))
        {
            if (projection.GetMethod() != m_ZoneMethod)
                matches = false;
            else if (m_ZoneMethod == 0)
                matches = projection.GetCoordSys() == m_ZoneSysNAD &&
                          projection.GetHDatum() == m_ZoneHDatumNAD &&
                          (projection.GetAux() == m_ZoneNAD ||
                           (automaticUtm &&
                            (AutoUtmZone == 0 || std::abs(projection.GetAux()) == std::abs(AutoUtmZone))));
            else
            {
                const int zone = projection.GetAux();
                const bool sameZone = automaticUtm
                                          ? AutoUtmZone == 0 || std::abs(zone) == std::abs(AutoUtmZone)
                                          : std::abs(zone) == std::abs(m_Zone3D);
                matches = projection.GetCoordSys() == m_ZoneSys3D &&
                          projection.GetHDatum() == m_ZoneHDatum3D && sameZone &&
                          !(m_ZoneHem == 0 && zone < 0) && !(m_ZoneHem == 1 && zone > 0);
            }
        }
        else
            unprojected.push_back(name);
        if (!matches)
            different.push_back(name);
        if (!ConvertImageAt(index))
            ++index;
    }

    CCoordSysRef setting;
    GetCoordSysSetting(setting);
    const CString description = setting.GetDescription();
    auto differs = [&](const CCoordSysRef& ref)
    {
        if (automaticUtm && ref.m_bValid && !ref.m_bLatLon && ref.m_strName.IsEmpty() &&
            ref.m_nMethod == setting.m_nMethod && ref.m_nCoordSys == setting.m_nCoordSys &&
            ref.m_nHDatum == setting.m_nHDatum)
            return AutoUtmZone != 0 && std::abs(ref.m_nZone) != std::abs(AutoUtmZone);
        return ref.IsDifferent(setting);
    };
    if (m_pBasemap)
    {
        for (int i = 0; i < m_pBasemap->GetLayerCount(); ++i)
        {
            IShellBasemapLayer* layer = m_pBasemap->GetLayer(i);
            if (!layer || !layer->IsShown() || !layer->IsLoaded())
                continue;
            ++displayed;
            const CString path = layer->GetFileName();
            if (path.IsEmpty() || layer->IsProjectData())
                continue;
            CCoordSysRef ref;
            const int kind = layer->ReadCoordSys(ref);
            // The system the layer's file writes compares by what it is; the stored indices where
            // that cannot be said (a stored system, the automatic zone before its first position).
            const int same =
                kind == 2 ? Geodetic_IsSameSystem(&InverseTransParams, layer->GetCoordSysDefinition().c_str())
                          : -1;
            if (kind == 0)
                unprojected.push_back(path);
            else if (kind == 2 && (same == 0 || (same < 0 && differs(ref))))
                different.push_back(path);
        }
    }
    if (different.empty() && unprojected.empty())
        return false;
    CString text, part;
    text.Format(LoadResString(IDS_PROJECTION_NOTE), description.GetString(), displayed);
    if (!different.empty())
    {
        part.Format(LoadResString(IDS_PROJECTION_DIFFERENT), static_cast<int>(different.size()));
        text += part;
        AppendNames(text, different);
    }
    if (!unprojected.empty())
    {
        // The names of the layers listed above end their own line.
        if (text.Right(1) != L"\n")
            text += L"\n";
        part.Format(LoadResString(IDS_PROJECTION_NONE), static_cast<int>(unprojected.size()));
        text += part;
        AppendNames(text, unprojected);
    }
    ShowGpsMessage(text);
    return true;
}

void COrvaFieldApp::LoadBasemapConfig(bool reload, bool force)
{
    // The configuration names the images and their display: the raster pass stops first.
    ChangeImages(
        [&](CImageSequence& images)
        {
            if (reload && m_pBasemap)
            {
                // The reader replaces the layers: the reload below starts the drawing again.
                CPassPause pause(kBasemapPasses);
                m_pBasemap->ReadConfig(m_BasemapConfigName, images);
                m_pBasemap->SetVisible(m_BasemapVisible);
                if (m_BasemapConfigName.IsEmpty())
                {
                    m_pBasemap->HideAllLayers();
                    for (int i = 0; i < images.GetNumImages(); ++i)
                        images.GetImage(static_cast<unsigned long>(i))->SetShow(false);
                }
            }
            else if (reload && m_BasemapConfigName.IsEmpty())
            {
                for (int i = 0; i < images.GetNumImages(); ++i)
                    images.GetImage(static_cast<unsigned long>(i))->SetShow(false);
            }
        });
    const bool changed = m_pBasemap && m_pBasemap->ReloadLayers();
    ChangeImages([&](CImageSequence& images)
                 { images.SetVisibility(m_pBasemap ? m_pBasemap->IsVisible() : m_BasemapVisible); });
    const bool imageVisible = m_Images.HasVisibleImages();
    if (changed || force || (reload && imageVisible))
        CheckProjections(false);
    if (GetActiveDoc())
        ShellHint(SHELL_HINT_REDRAW, 0);
}
