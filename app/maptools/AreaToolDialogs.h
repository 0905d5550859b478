// The dialogs that build areas from others on an embedded map: Create Buffer (buffers around a
// logged feature or a basemap element, logged as new area features) and Split Feature (an area
// cut along a line into pieces). Both draw on their map's own layer (IMapToolsMap::DrawingLayer),
// never on the program's redlining, and make areas only from the previews they drew there.
#pragma once

#include "maptools/MapToolsHost.h"

#include "foundation/CStackDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBufferDlg : public CStackDialog
{
public:
    explicit CBufferDlg(CWnd* parent = nullptr);
    ~CBufferDlg() override;

    // Exactly one source: a logged feature, or an element (with its layer).
    const CUdfFeatureRecord* m_pSourceFeature = nullptr;
    IMapToolsElement* m_pSourceElement = nullptr;

    // The ids of the preview rings on the map's drawing layer, and their serials (a ring deleted
    // there and something else drawn under its id is not taken).
    std::vector<uint16_t> m_PreviewIds;
    std::vector<uint32_t> m_PreviewSerials;
    CString m_strWidthText;

    // The commands of the embedded map's "Menu" come to this dialog, its owner: the map answers
    // them, as the view's map does for the view.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCreateBuffer();
    void OnTimer(UINT_PTR id);
    bool GetOutline(CPolyline& outline) const;
    CCADLayer* Layer() const { return m_pMap ? m_pMap->DrawingLayer() : nullptr; }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<IMapToolsMap> m_pMap;
    CRect2D m_PreviewBox;
};

class CSplitFeatureDlg : public CStackDialog
{
public:
    explicit CSplitFeatureDlg(CWnd* parent = nullptr);
    ~CSplitFeatureDlg() override;

    CUdfFeatureRecord* m_pFeature = nullptr;
    IMapToolsElement* m_pElement = nullptr;
    IMapToolsMap* m_pMainMap = nullptr;

    std::vector<uint16_t> m_PreviewIds;
    std::vector<uint32_t> m_PreviewSerials;
    double m_dFirstX = 0, m_dFirstY = 0, m_dSecondX = 0, m_dSecondY = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The commands of the embedded map's "Menu" go to the map.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnClear();
    void OnMethodChange();
    bool IsVertexMethod() const;
    // A tap on the dialog's map while vertices of a basemap area are picked: the area's vertex
    // nearest to it, when one lies within 15 pixels.
    void PickVertex(const POINT& point);
    void OnSetFirst();
    void OnSetSecond();
    void OnSplit();
    void SetPoint(bool first);
    void DrawOutline();
    void Commit();
    void Finish();
    CCADLayer* Layer() const { return m_pMap ? m_pMap->DrawingLayer() : nullptr; }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<IMapToolsMap> m_pMap;
    CPolyline m_Outline;
    const CUdfFeatureRecord* m_pSplitter = nullptr;
    uint16_t m_nFirstMarker = 0xFFFF;
    uint16_t m_nSecondMarker = 0xFFFF;
    uint16_t m_nLineMarker = 0xFFFF;
    uint16_t m_nNextRedline = 0;
    int m_nSavedMapMode = 0;
    bool m_bVertexPicked = false;
    CPoint2D m_PickedVertex;
};
