/*
 * Keeps an ordered list of images that it owns and answers questions about them as a whole, such
 * as their joint extents, smallest scale and projection. Adding by path creates and opens a
 * reader, then hands it to the other AddImage, which picks its place. Removing an image deletes
 * it, so pointers given out by the getters end with it. Operations that change the list's contents
 * or order call CheckOwned first.
 */
#include "imaging/CImageSequence.h"
#include "imaging/CJpeg2000File.h"

#include "core/FileApi.h"

#include <algorithm>

// Returns a status, not an index: 1 for opened, 0 for listed but not opened, -1 for no usable
// reader and -2 for a file that was refused.
int CImageSequence::AddImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse)
{
    CImage* image = CImage::CreateReader(path, forward, inverse, nullptr);
    if (!image)
        return -1;
    const bool open = image->Open(path, true);
    // A format the decoder refuses on this system (ECW) never opens: it is not listed.
    if (auto* j2k = dynamic_cast<CJpeg2000File*>(image); !open && j2k && j2k->GetLastError() == NCS_ECW_NOT_SUPPORTED)
    {
        delete image;
        return -1;
    }
    // A file that is there but does not read as its format (empty, cut short, not an image) is
    // refused like an unsupported variant; only a file that is not there at all (a card taken out)
    // stays listed, unopened, under its name.
    if ((open && !image->IsSupportedFormat()) ||
        (!open && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES))
    {
        delete image;
        return -2;
    }
    AddImage(image);
    return open ? 1 : 0;
}

// Takes over the image and returns its index. A tile of the map program goes before the first tile
// of the same or a larger scale: with scales 1, 4 and 16 listed, a new 4 gets index 1. Other
// images go to the end.
int CImageSequence::AddImage(CImage* image)
{
    CheckOwned("the image list");
    image->SetPassOwner(m_pPassOwner);
    const CString path = image->GetFilePath();
    if (CImage::IsNavigatorPath(path))
    {
        // Zeroed because ParsePath may return before it sets the scale; such a tile then sorts as
        // scale 0, before the other tiles.
        ORVA_NAV_TILE tile{};
        CImage::ParsePath(path, tile);
        for (size_t i = 0; i < m_Images.size(); ++i)
        {
            const CString other = m_Images[i]->GetFilePath();
            if (!CImage::IsNavigatorPath(other))
                continue;
            ORVA_NAV_TILE t{};
            CImage::ParsePath(other, t);
            if (t.fScale >= tile.fScale)
            {
                m_Images.insert(m_Images.begin() + static_cast<long>(i), image);
                return static_cast<int>(i);
            }
        }
    }
    m_Images.push_back(image);
    return static_cast<int>(m_Images.size() - 1);
}

bool CImageSequence::RemoveImage(unsigned long i)
{
    if (i >= m_Images.size())
        return false;
    CheckOwned("the image list");
    CImage* image = m_Images[i];
    // Taken off the list before it is deleted, so the list never holds a dangling pointer.
    m_Images.erase(m_Images.begin() + static_cast<long>(i));
    delete image;
    return true;
}

CImage* CImageSequence::GetImage(unsigned long i) const
{
    return i < m_Images.size() ? m_Images[i] : nullptr;
}

CImage* CImageSequence::GetLastImage() const
{
    return m_Images.empty() ? nullptr : m_Images.back();
}

void CImageSequence::RemoveAll()
{
    CheckOwned("the image list");
    std::vector<CImage*> images;
    // The list is already empty while the images are being destroyed.
    images.swap(m_Images);
    for (CImage* image : images)
        delete image;
}

bool CImageSequence::SwapImages(unsigned long i, unsigned long j)
{
    if (i >= m_Images.size() || j >= m_Images.size())
        return false;
    CheckOwned("the image list");
    std::swap(m_Images[i], m_Images[j]);
    return true;
}

bool CImageSequence::SetDisplayParameters(unsigned long i, int contrast, int brightness, DISPLAY_TYPE type)
{
    CImage* image = GetImage(i);
    if (!image)
        return false;
    image->SetContrast(contrast);
    image->SetBrigthness(brightness);
    image->SetDisplayContrastType(type);
    return true;
}

void CImageSequence::SetPassOwner(std::shared_ptr<CPassOwner> owner)
{
    m_pPassOwner = std::move(owner);
    // Reaches the images already listed; later ones receive the owner in AddImage.
    for (CImage* image : m_Images)
        image->SetPassOwner(m_pPassOwner);
}

bool CImageSequence::HasVisibleImages() const
{
    return m_bVisible && std::any_of(m_Images.begin(), m_Images.end(), [](CImage* i) { return i->IsShown(); });
}

CImage* CImageSequence::GetImageWithMapProjInfo() const
{
    for (CImage* image : m_Images)
    {
        CMapProjection p;
        if (image->GetProjectionInfo(p))
            return image;
    }
    return nullptr;
}

bool CImageSequence::GetProjectionInfo(CMapProjection& projection) const
{
    for (CImage* image : m_Images)
        if (image->GetProjectionInfo(projection))
            return true;
    return false;
}

bool CImageSequence::Extents(CBoundingBox& box, bool shownOnly) const
{
    // The box is reset even when no image has a map rectangle, in which case the result is false.
    box.Reset();
    bool any = false;
    for (CImage* image : m_Images)
    {
        if (shownOnly && !image->IsShown())
            continue;
        CBoundingBox one;
        if (!image->GetMapRect(one))
            continue;
        box.Include(one);
        any = true;
    }
    return any;
}

bool CImageSequence::GetTotalExtents(CBoundingBox& box) const
{
    return Extents(box, false);
}

bool CImageSequence::GetVisibleExtents(CBoundingBox& box) const
{
    // Returns before Extents, so with the sequence hidden the caller's box keeps its old content.
    if (!m_bVisible)
        return false;
    return Extents(box, true);
}

double CImageSequence::GetSmallestScale() const
{
    double smallest = 0.0;
    bool any = false;
    for (CImage* image : m_Images)
    {
        if (!image->IsShown())
            continue;
        const double s = image->GetScale();
        // The first shown image sets the value, since comparing with the initial 0 would let no
        // positive scale through. With none shown the result is 0.
        if (!any || s < smallest)
            smallest = s;
        any = true;
    }
    return smallest;
}
