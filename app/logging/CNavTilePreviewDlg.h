// The navigator tile preview ("Image Preview", dialog 539): the companion navigation program's
// tiles of one set in the navigator window, where a tap chooses which tiles the program displays
// as background images. Eight buttons zoom and pan the window, four swatches explain its colours.
// The choice goes to the application's image list when the dialog object is destroyed, whichever
// button closed it: a tile marked displayed is shown (added to the list when it is not there), a
// tile not marked is hidden.
//
// The Map Layers dialog opens it for its two navigator rows through CNavTilePreviewRunner, which
// the program installs as the dialog's settings runner.
#pragma once

#include "basemapui/CImageDialogs.h"
#include "basemapui/CMapLayersDlg.h"
#include "foundation/CColorButton.h"
#include "foundation/CStackDialog.h"
#include "logging/CNavigatorWnd.h"

#include <array>
#include <memory>

class CImageSequence;
class CRasterThread;

class CNavTilePreviewDlg : public CStackDialog
{
    // Made before the window, which reads the images when it is built.
    CImageSequence& m_Images;
    CRasterThread* m_pThread;
    std::unique_ptr<CNavigatorSources> m_pImageSources;

public:
    // setKind: the Map Layers row kind, 7 for the aerial tiles, 6 (or any other) for the
    // topographic tiles. images: the list the choice is applied to; thread: when given, every
    // change of the list waits for it to stop drawing first. sources (not owned; null: the
    // images alone) feed the window's picture besides the tiles.
    CNavTilePreviewDlg(CWnd* pParent, int setKind, CImageSequence& images, CRasterThread* thread = nullptr,
                       CNavigatorSources* sources = nullptr);
    // Applies the tile choice to the image list.
    ~CNavTilePreviewDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The buttons (also reached through the buttons' clicks).
    void OnButton(UINT id);

    static constexpr int kPanStep = 20;
    // Zooming in stops at 6 map units a pixel, zooming out at 800.
    static constexpr double kMinZoomInPixelSize = 6.0;
    static constexpr double kMaxZoomOutPixelSize = 800.0;

    CString m_strCaption; // replaces the window text when not empty
    CNavigatorWnd m_Nav;
    std::array<CColorSwatchButton, 4> m_Keys;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // The point in the navigator window's client coordinates, when it lies strictly inside the
    // window's rectangle.
    bool ToNavigator(CPoint point, CPoint& local);
    void ApplyTileChoice();

    CPreviewButtonPad m_Pad;
};

// The program's runner of the Map Layers rows' settings: the two navigator rows open the tile
// preview over the application's image list, raster thread, basemap and active map; every other
// row goes to the next runner (none: nothing opens).
class CNavTilePreviewRunner : public ILayerSettingsRunner
{
public:
    explicit CNavTilePreviewRunner(ILayerSettingsRunner* next = nullptr) : m_pNext(next) {}
    int Run(int rowKind, CVectorLayer* layer, CImage* image) override;
    ILayerSettingsRunner* m_pNext;
};

// Runs the tile preview of a Map Layers navigator row kind (6 or 7) over the application's data,
// on top of the open dialogs; answers the dialog's result.
int RunNavTilePreview(int setKind);
