// A layer preview: a 150 x 150 black-and-white picture of a vector basemap layer, kept in the
// layer's information file so that a layer can be recognised without loading it. CLayerPreview
// reads the picture from the file, draws a loaded layer into it and stores it, and copies it onto
// a device context; CLayerPreviewWnd shows one preview centred on white, or "Preview Unavailable".
#pragma once

#include "basemapui/BasemapHost.h"

#include "core/CString.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

class CVectorLayer;

class CLayerPreview
{
public:
    static constexpr int kSize = 150;
    // Rows of 20 bytes (150 bits padded to 32), bottom row first.
    static constexpr int kStride = 20;
    static constexpr int kBytes = kStride * kSize;

    explicit CLayerPreview(CVectorLayer* layer = nullptr) : m_Layer(nullptr, layer) {}
    CLayerPreview(const CLayerPreview&) = delete;
    CLayerPreview& operator=(const CLayerPreview&) = delete;
    ~CLayerPreview();

    void Reset();
    // A layer that belongs to no basemap (its caller keeps it while the preview is in use).
    void SetLayer(CVectorLayer* layer, bool createWhenMissing);
    // A layer of a basemap, found again at each use: a preview drawn after the layer left the
    // map (a paint while a resident script opened another project) shows no picture.
    void SetLayer(const CHeldLayer& layer, bool createWhenMissing);
    void SetFileName(const CString& name);
    // Each returns whether a picture is now held.
    bool Load();
    bool Create();
    // Copies the picture centred into a rectangle of the device (its own position not added);
    // false when there is no picture.
    bool Draw(CDC* dc, const CRect& rect);

    bool HasPicture() const { return m_bHasPicture; }
    // The picture's bits (null before the picture exists).
    const unsigned char* GetBits() const { return m_pBits; }
    // Whether pixel (x, y), y from the top, is black.
    bool IsBlack(int x, int y) const;

private:
    bool EnsurePicture();
    void Release();

    CHeldLayer m_Layer;
    CString m_strFileName;
    CDC* m_pDC = nullptr;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    unsigned char* m_pBits = nullptr;
    int m_nImageSize = 0;
    bool m_bCreateWhenMissing = false;
    bool m_bHasPicture = false;
};

class CLayerPreviewWnd : public CWnd
{
public:
    void SetLayer(const CHeldLayer& layer, bool createWhenMissing);
    void SetFileName(const CString& name);
    void Clear();
    CLayerPreview& GetPreview() { return m_Preview; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CLayerPreview m_Preview;
};

// The basemap's hook: draws the layer's preview and stores it in its information file.
bool MakeLayerPreview(CVectorLayer& layer);
