// The single view of the program: a child panel with the map, the large logging buttons and a
// side column, and a two-line status line below it (GPS quality, free memory, position). It
// receives the document's hints 9, 12 and 14, runs the free-memory and automatic-backup timers
// and carries the Log menu's commands; every command is offered to the map first.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CIconButton.h"
#include "foundation/CStackDialog.h"

#include "ui/DocView.h"
#include "ui/ModalLoops.h"

#include <cstdint>
#include <memory>

class COrvaFieldView;
class COrvaFieldDoc;
class CGPSData;
struct CIntervalLogOptions;

class CViewPanel : public CStackDialog, public CBroadcastListener
{
public:
    CViewPanel();
    ~CViewPanel() override;
    BOOL Create(COrvaFieldView* owner);
    BOOL OnInitDialog() override;
    void LayoutControls(const CRect& rect);
    void OnPaint();
    void OnUpdate(UINT hint, LPARAM data) override;
    // Follows a theme change of the active layer: the legend is redrawn, or the panel laid out
    // again when the legend must appear or disappear.
    void RefreshLegend();
    CWnd* GetMap() const { return m_pMap; }
    void OnLogPoint();
    void OnLogAnother();
    void OnNavigate();
    void OnLaser();

    COrvaFieldView* m_pOwner = nullptr;
    CWnd* m_pMap = nullptr;
    // The side column's sky plot and theme legend (owned; made with the panel).
    CWnd* m_pSkyPlot = nullptr;
    class CLegendWnd* m_pLegend = nullptr;
    // The docked attribute list of the selected basemap element (owned).
    class CAttributeValueList* m_pAttributes = nullptr;
    // The large logging buttons with their pictures (Laser Use stays a plain button).
    CIconButton m_Navigate, m_LogAnother, m_LogPoint;
    bool m_bLegendShown = false;

protected:
    DECLARE_MESSAGE_MAP()
};

class COrvaFieldView : public CView
{
    DECLARE_DYNCREATE(COrvaFieldView)
public:
    COrvaFieldView();
    ~COrvaFieldView() override;

    COrvaFieldDoc* GetDoc() const;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR id);
    void LayoutPanel(int state);
    void RecalcLayout();
    void BuildStatusText();
    void DrawStatusLine(CDC* pDC, const CString& text);
    void InvalidatePanel();
    CWnd* GetMapControl() const { return m_Panel.GetMap(); }
    void GetLastGpsData(CGPSData& data) const;
    // The system-clock seconds at which the last GPS record was posted.
    uint32_t GetLastGpsTime() const;
    // The last fix's position and quality; false without a position.
    bool GetLastFix(double& lat, double& lon, double& height, int& quality) const;
    int GetPanelState() const { return m_nPanelState; }
    const CString& GetQualityText() const { return m_QualityText; }
    const CString& GetPositionText() const { return m_PositionText; }
    const CRect& GetStatusRect() const { return m_StatusRect; }
    // Shows a text from another program in the status line until the next GPS record.
    void ShowStatusMessage(const CString& text);

    // Log menu commands.
    void OnLogPoint();
    void OnDisplayOptions();
    void OnLogAnother();
    void OnUpdateLogPoint(CCmdUI* pCmdUI);
    void OnUpdateLogAnother(CCmdUI* pCmdUI);
    void OnLogLaserOffset();
    void OnUpdateLogLaserOffset(CCmdUI* pCmdUI);
    void OnLogWith(UINT id);
    void OnUpdateLogWith(CCmdUI* pCmdUI);
    void OnStylus(UINT id);
    void OnStickyLog();
    void OnUpdateStickyLog(CCmdUI* pCmdUI);
    void OnEndFeature();
    void OnUpdateEndFeature(CCmdUI* pCmdUI);
    void OnLogInterval();
    void OnLogIntervalOffset();
    void LogByInterval(CIntervalLogOptions options);
    void OnUpdateLogInterval(CCmdUI* pCmdUI);
    void OnLogAt();
    void OnLogWaypoint();
    void OnUpdateLogWaypoint(CCmdUI* pCmdUI);
    void OnRunScriptEntry(UINT id);

    // Tool, Edit and View commands.
    class CMapControl* GetMap() const;
    int GetSelectionKind() const;
    void OnNavigate();
    void OnUpdateNavigate(CCmdUI* pCmdUI);
    void OnGpsConfigure();
    void OnUpdateNoGps(CCmdUI* pCmdUI);
    void OnOffsetOptions();
    void OnMeasureEnable();
    void OnUpdateMeasureEnable(CCmdUI* pCmdUI);
    void OnMeasureMode(UINT id);
    void OnUpdateMeasureMode(CCmdUI* pCmdUI);
    void OnMeasureClear();
    void OnUpdateMeasureClear(CCmdUI* pCmdUI);
    void OnLengthArea();
    void OnDistanceBetweenPoints();
    void OnHeightOfObject();
    void OnGenerateGrid();
    void OnUpdateRuleD(CCmdUI* pCmdUI);
    void OnBuffer();
    void OnSplit();
    void OnMerge();
    void OnDelete();
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnMove();
    void OnUpdateMove(CCmdUI* pCmdUI);
    void OnRelocatePoint();
    void OnReverseLine();
    void OnUpdateReverseLine(CCmdUI* pCmdUI);
    void OnLineOffset();
    void OnUpdateLineOffset(CCmdUI* pCmdUI);
    void OnCopyToUdf();
    void OnUpdateCopyToUdf(CCmdUI* pCmdUI);
    void OnCopyToCad();
    void OnUpdateCopyToCad(CCmdUI* pCmdUI);
    void OnLoggedItems(UINT id);
    void OnFind();
    void OnMapLayers();
    void OnShowLegend();
    void OnUpdateShowLegend(CCmdUI* pCmdUI);
    void OnSkyPlot();
    void OnFeatureCodes();
    void OnMifExport();
    void OnUpdateHasLoggedPoints(CCmdUI* pCmdUI);
    void OnUserCommand(UINT id);

    CRect m_ClientRect;
    CRect m_StatusRect;
    int m_nPanelState = 0;
    bool m_bShowLegendHelp = true;
    CString m_MemoryText;
    // The timers' boxes: the low-memory warning, and a backup (whose messages a full card
    // brings), one of each at a time while the timers go on.
    CBoxSource m_LowMemoryBoxes;
    CBoxSource m_BackupRuns;
    CString m_QualityText;
    CString m_PositionText;
    std::unique_ptr<CGPSData> m_pLastGps;
    // The receiver's latest proprietary sentences, which attributes with embedded NMEA data read.
    std::unique_ptr<class CEmbeddedNmeaStore> m_pNmeaStore;
    CViewPanel m_Panel;
    int m_nSavedLogWith = 1;
    // Copy to UDF Feature asks before copying more than 10 points until switched off.
    bool m_bConfirmCopy = true;

private:
    // Keeps a posted record as the view's last GPS record (hint 12).
    void StoreGpsRecord(const CGPSData& record);
    bool RulePEnabled() const;
    bool RuleDEnabled() const;
    bool RuleGEnabled() const;
    bool ChooseSubject(class CUdfFeatureRecord*& feature, class CBasemapElement*& element,
                       class CVectorLayer*& layer);
    void MoveBasemapPoint();
    bool GetOffsetSource(class CPolyline& line);
    bool ConfirmCopyCount(int points);
    bool ManualPositionCheck();
    void LogBySource();
    DECLARE_MESSAGE_MAP()
};
