// The legend window beside the map: the theme of the active basemap layer drawn once into an
// off-screen picture (two title rows, then one row per class with its symbol and value, page by
// page) and copied to the screen when the window paints. Tapping edits the theme in place: the
// title opens the Legend Editor, a class symbol the colour picker, a class text the "Edit Legend"
// menu. After a change the window raises update hint 34 (1: the classes or layout may have
// changed, 0: only a colour) and the basemap configuration file is saved.
#pragma once

#include "foundation/CBroadcastListener.h"

#include "ui/Gdi.h"
#include "ui/Wnd.h"

#include <vector>

class CTheme;
class CThemeClass;
class CVectorLayer;

class CLegendWnd : public CWnd, public CBroadcastListener
{
public:
    // A hit item: a class row (data = the class) or the PREV (1) and NEXT (2) halves of the
    // paging row.
    struct HitItem
    {
        const void* data = nullptr;
        CRect rect;
    };
    static constexpr intptr_t kPrev = 1;
    static constexpr intptr_t kNext = 2;

    CLegendWnd();
    ~CLegendWnd() override;

    void SetLayer(CVectorLayer* layer);
    void SetTheme(CTheme* theme, CVectorLayer* layer);
    void Refresh();
    void GetLegendRect(CRect& rect) const { rect = m_rcLegend; }
    void Clear();

    // Layout results, read by the panel and by tests.
    int GetPage() const { return m_nPage; }
    int GetPageCount() const { return m_nPageCount; }
    int GetRowHeight() const { return m_nRowHeight; }
    const std::vector<HitItem>& GetHitItems() const { return m_HitItems; }
    // The first and one past the last class index shown on a page.
    void GetPageClasses(int page, int& first, int& last) const;
    // The picture (null before a theme was laid out).
    CDC* GetPictureDC() { return m_pMemDC; }
    // The hit item under a point, or null.
    const HitItem* HitTest(CPoint point) const;
    // The range text of a number class, and the formatting of one number.
    static CString FormatRangeNumber(double x);

protected:
    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void Release();
    void Layout();
    void DrawPicture();
    void DrawClassRow(const CThemeClass& c, const CRect& row);
    void DrawPagingRow(const CRect& row, bool before, bool after);
    CString ClassText(const CThemeClass& c) const;
    void MakeTitles(CString& title1, CString& title2) const;
    // After a loop: whether the legend still shows the layer of this file with its theme (or, for
    // a theme shown without a layer, that theme) and the class of this index (-1: any); says that
    // the layer is gone when not.
    bool StillShows(const CString& layerPath, const CTheme* theme, int index) const;
    void TapClassSymbol(const CThemeClass* c);
    void TapClassText(const CThemeClass* c, CPoint point);
    void ThemeChanged(bool layout);

    CDC* m_pMemDC = nullptr;
    CBitmap m_Bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CFont m_Font;
    CFont* m_pOldFont = nullptr;
    CVectorLayer* m_pLayer = nullptr;
    CTheme* m_pTheme = nullptr;
    CRect m_rcLegend;
    int m_nRowHeight = 0;
    std::vector<HitItem> m_HitItems;
    int m_nLeftMargin = 1;
    int m_nSymbolWidth = 20;
    double m_dPointScale = 2.5;
    int m_nRowsPerPage = 10;
    int m_nPage = 0;
    int m_nPageCount = 1;
    int m_nWidth = 0;
};

// Draws a point symbol of a style code around (x, y) with radius r in the selected pen and brush.
void DrawLegendSymbol(CDC* dc, int style, int x, int y, int r);
