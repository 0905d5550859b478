// A small pan-and-zoom view of one raster image in its own pixel coordinates (CImagePreviewWnd),
// and the dialogs around it: Image Enhancements (286) sets brightness and contrast and shows
// the effect at once; Image Selection (2079) shows an image's properties, sets its linear units
// and leads to the enhancements, the preview and the display coordinate system; Image Preview
// (287, 2122) shows the image with zoom and pan buttons.
//
// The preview reads the image's pixels through a reader of its own, opened on the same file with
// the same display parameters: the image's own decoder and caches belong to the raster thread
// while it draws the map, and a preview must neither wait for that pass nor disturb it. Changes of
// the image's display parameters go through the raster thread (when one is given), which stops
// drawing first, and are then copied to the preview's reader.
#pragma once

#include "basemapui/BasemapHost.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CStackDialog.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class CImage;
class CRasterThread;

class CImagePreviewWnd : public CWnd
{
public:
    CImagePreviewWnd();
    ~CImagePreviewWnd() override;

    // The image shown; thread: the raster thread that draws it on the map (none for an image the
    // map does not draw), which every change of its display parameters waits for. The preview
    // opens its own reader of the image's file; false when it does not open (nothing is shown).
    // An image of the host's list, found again at each use (see CHeldImage).
    bool SetImage(const CHeldImage& image, CRasterThread* thread);
    // An image that belongs to the caller, which keeps it while the window shows it.
    bool SetImage(CImage* image, CRasterThread* thread) { return SetImage(CHeldImage(nullptr, image), thread); }
    void ZoomToImage();
    void ZoomIn();
    void ZoomOut();
    void ZoomOneToOne();
    void ZoomBy(double factor);
    void ZoomInAt(CPoint point);
    void Pan(int dx, int dy);
    bool GetImageDeviceRect(CRect& rect) const;
    // The zoom buttons the image dialogs share (whole image, one to one, in, out); false for any
    // other control.
    bool OnZoomButton(UINT id);

    int GetContrast() const;
    int GetBrightness() const;
    // The parameter changes wait for the raster thread (when the image has one), so that no pass
    // reads the image meanwhile.
    void SetContrast(int contrast);
    void SetBrightness(int brightness);
    void SetAutoLinear();

    CImage* Image() const { return m_Image.Get(); }
    CHeldImage m_Image;
    // The reader the preview paints from.
    std::unique_ptr<CImage> m_pReader;
    // Whether the decoder's messages about the image shown have been said.
    bool m_bErrorsSaid = false;
    CTransformer m_Transformer;
    double m_dPaintedPixelSize = 0.0;
    bool m_bDragging = false;
    CPoint m_ptDown;

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    // The decoder's messages raised while the preview paints.
    static void OnDecoderMessage(void* context, const char* text);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CRect Client() const;
    void Change(const std::function<void()>& change);
    CRasterThread* m_pThread = nullptr;
    CDC* m_pDragDC = nullptr;
    CBitmap* m_pSnapshot = nullptr;
    CBitmap* m_pOldDragBitmap = nullptr;
};

class CImageEnhanceDlg : public CStackDialog
{
public:
    // An image of the host's list, found again at each use (see CHeldImage).
    CImageEnhanceDlg(const CHeldImage& image, CRasterThread* thread, CWnd* pParent = nullptr);
    CImageEnhanceDlg(CImage* image, CRasterThread* thread, CWnd* pParent = nullptr)
        : CImageEnhanceDlg(CHeldImage(nullptr, image), thread, pParent)
    {
    }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    int GetBrightness() const { return m_nBrightness; }
    int GetContrast() const { return m_nContrast; }
    int GetContrastType() const { return m_nContrastType; }

    CImagePreviewWnd m_Preview;
    CSliderCtrl m_Brightness;
    CSliderCtrl m_Contrast;
    bool m_bAutoLinear = false;

    void OnApply();
    void OnAutoLinear();

protected:
    void OnZoom(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void ReadControls();
    CImage* Image() const { return m_Image.Get(); }
    CHeldImage m_Image;
    CRasterThread* m_pThread;
    int m_nBrightness = 0;
    int m_nContrast = 0;
    int m_nContrastType = 0;
    std::array<CDrawnIconButton, 4> m_Buttons;
    std::vector<HICON> m_Icons;
};

// The eight zoom and pan buttons of the preview dialogs (whole, one to one, zoom in and out, the
// arrow pad), each subclassed with its icon; the icons live as long as the pad.
class CPreviewButtonPad
{
public:
    CPreviewButtonPad() = default;
    CPreviewButtonPad(const CPreviewButtonPad&) = delete;
    CPreviewButtonPad& operator=(const CPreviewButtonPad&) = delete;
    ~CPreviewButtonPad();
    void Attach(CWnd* dialog);
    // The picture's move for an arrow button (up, down, left, right by step pixels); false for any
    // other control.
    static bool PanOffset(UINT id, int step, int& dx, int& dy);

private:
    std::array<CDrawnIconButton, 8> m_Buttons;
    std::vector<HICON> m_Icons;
};

class CImagePreviewDlg : public CStackDialog
{
public:
    CImagePreviewDlg(const CHeldImage& image, const CString& caption, UINT templateId, CWnd* pParent = nullptr);
    CImagePreviewDlg(CImage* image, const CString& caption, UINT templateId, CWnd* pParent = nullptr)
        : CImagePreviewDlg(CHeldImage(nullptr, image), caption, templateId, pParent)
    {
    }
    BOOL OnInitDialog() override;
    void OnCancel() override;

    CImagePreviewWnd m_Preview;
    static constexpr int kPanStep = 20;

protected:
    void OnButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    CHeldImage m_Image;
    CString m_strCaption;
    CPreviewButtonPad m_Pad;
};

class IBasemapUiHost;

class CImageSelectionDlg : public CStackDialog
{
public:
    // host: the raster thread that draws the image, and the active map that "Set Display" gives
    // the image's coordinate system.
    CImageSelectionDlg(CImage* image, IBasemapUiHost& host, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnAdjust();
    void OnPreview();
    void OnSetDisplay();

    int m_nContrast = 0;
    int m_nBrightness = 0;
    int m_nContrastType = 0;
    CComboBox m_cbUnits;

protected:
    DECLARE_MESSAGE_MAP()

private:
    void SetKept();
    // The image, found again in the host's list at each use; null (and said) once it is gone.
    CImage* ImageOrSaid() const;
    CHeldImage m_Image;
    IBasemapUiHost& m_Host;
    CRasterThread* m_pThread;
};
