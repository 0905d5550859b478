// The dialogs that build areas from others on an embedded map: Create Buffer (buffers around a
// logged feature or a basemap element, logged as new area features) and Split Feature (an area
// cut along a line into pieces). Both borrow the program's redlining layer for their drawing and
// give it back with its content and visibility as they found them.
#pragma once

#include "maptools/MapToolsHost.h"

#include "foundation/CStackDialog.h"

#include <cstdint>
#include <memory>
#include <vector>

// The redlining layer lent to a dialog: its content is kept aside in memory, and its own
// visibility and the program's redlining display switch are remembered when the loan starts; the
// dialog's drawing shows while it lasts, and all three come back when it ends.
class CRedliningLoan
{
public:
    ~CRedliningLoan() { End(); }
    void Begin();
    void End();
    CCADLayer* Layer() const { return m_pLayer; }

private:
    CCADLayer* m_pLayer = nullptr;
    std::vector<unsigned char> m_Saved;
    bool m_bVisible = false;      // the program's display switch
    bool m_bLayerVisible = false; // the layer's own flag
    bool m_bActive = false;
};

class CBufferDlg : public CStackDialog
{
public:
    explicit CBufferDlg(CWnd* parent = nullptr);
    ~CBufferDlg() override;

    // Exactly one source: a logged feature, or an element (with its layer).
    const CUdfFeatureRecord* m_pSourceFeature = nullptr;
    IMapToolsElement* m_pSourceElement = nullptr;

    // The ids of the preview rings on the redlining layer.
    std::vector<uint16_t> m_PreviewIds;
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
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<IMapToolsMap> m_pMap;
    CRedliningLoan m_Loan;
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
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<IMapToolsMap> m_pMap;
    CRedliningLoan m_Loan;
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
