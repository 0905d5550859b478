// The ordered list of background images drawn under the map. The list owns its images; tiles of
// the sibling map program stand ordered by their ground resolution.
#pragma once

#include "imaging/CImage.h"

#include <vector>

class CImageSequence
{
public:
    CImageSequence() = default;
    CImageSequence(const CImageSequence&) = delete;
    CImageSequence& operator=(const CImageSequence&) = delete;
    ~CImageSequence() { RemoveAll(); }

    // Opens the file with the reader for its extension and adds it: 1 added and open, 0 added but
    // not open, -1 no reader for the extension, -2 opened but not a supported variant.
    int AddImage(const CString& path, Input_Trans_Params forward, Input_Trans_Params inverse);
    // Takes ownership; returns the index the image got.
    int AddImage(CImage* image);
    bool RemoveImage(unsigned long i);
    CImage* GetImage(unsigned long i) const;
    CImage* GetLastImage() const;
    void RemoveAll();
    // Empties the list without deleting the images.
    void MessyRemoveAll()
    {
        CheckOwned("the image list");
        m_Images.clear();
    }
    bool SwapImages(unsigned long i, unsigned long j);
    bool SetDisplayParameters(unsigned long i, int contrast, int brightness, DISPLAY_TYPE type);
    // The owner record of the worker whose passes read the list: its images, those added later
    // too, learn it, and every change of the list is checked against it (test builds).
    void SetPassOwner(std::shared_ptr<CPassOwner> owner);
    int GetNumImages() const { return static_cast<int>(m_Images.size()); }
    bool HasImages() const { return !m_Images.empty(); }
    bool IsVisible() const { return m_bVisible; }
    void SetVisibility(bool visible)
    {
        CheckOwned("the image list's visibility");
        m_bVisible = visible;
    }
    bool HasVisibleImages() const;
    CImage* GetImageWithMapProjInfo() const;
    bool GetProjectionInfo(CMapProjection& projection) const;
    bool GetTotalExtents(CBoundingBox& box) const;
    bool GetVisibleExtents(CBoundingBox& box) const;
    double GetSmallestScale() const;

private:
    bool Extents(CBoundingBox& box, bool shownOnly) const;

    void CheckOwned(const char* what) const { CheckPassUse(m_pPassOwner.get(), what); }

    std::vector<CImage*> m_Images;
    bool m_bVisible = true;
    std::shared_ptr<CPassOwner> m_pPassOwner;
};
