// The picture element of the legend layer: a rectangle (X1, Y1, X2, Y2) that frames a picture
// file. Pictures are not loaded here, so the element draws as its frame; its type is 8 and its
// name "METAFILE". Stored in a layer file as five doubles (X1, X2, Y1, Y2 and the flags word) and
// the picture's path.
#pragma once

#include "geometry/draw/CCADRect.h"

class CCADPicture : public CCADRect
{
public:
    CCADPicture() = default;
    CCADPicture(const CCADPicture& other);
    CCADPicture& operator=(const CCADPicture&) = delete;
    ~CCADPicture() override = default;

    CCADElement* Copy() const override { return new CCADPicture(*this); }
    int GetType() const override { return CAD_PICTURE; }
    CString GetName() const override { return L"METAFILE"; }
    // False while the flags word has bit 0x1 or 0x2 (the element's extents are hidden).
    bool GetExtents(CRect2D& rect) const override;
    bool SaveElement(CCADFile& file) const override;
    // Fails (element unchanged) when fewer than the five doubles remain.
    bool ReadElement(CCADFile& file) override;

    void SetPicture(const CString& path);
    const CString& GetPicturePath() const { return m_strPath; }
    // The picture's own size; false without a loaded picture (always, here).
    bool GetPictureSize(double& width, double& height) const;
    // Y1 = Y2 - frame width x picture height / picture width; false (unchanged) without a size.
    bool FitToAspect();

    // Registers the kind so that layer files can hold it.
    static void Register();

    uint32_t m_nPictureFlags = 0;

private:
    void LoadPicture() {}
    CString m_strPath;
    uint32_t m_nValue = 0;
};
