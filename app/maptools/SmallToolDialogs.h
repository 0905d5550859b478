// The small map-tool dialogs: snapping settings of the map's editing tools, Distance Between
// Points, and Edit Object (generalising a redlining line before it is logged).
#pragma once

#include "foundation/CGeoPosition.h"
#include "geometry/CPolyline.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <memory>

// How the map's editing tools treat a drag and what a dragged vertex snaps to (profile section
// "View").
struct CSnapSettings
{
    bool movesVertex = true;
    bool snapToLoggedPoints = true;
    bool snapToWaypoints = true;
    bool snapToSameFeature = true;
    int snapDistance = 20; // screen pixels

    static CSnapSettings Load();
    void Save() const;
};

class CSnapSettingsDlg : public CDialog
{
public:
    // Edits the settings in place on OK; Cancel leaves them.
    CSnapSettingsDlg(CSnapSettings& settings, CWnd* parent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CSnapSettings& m_Settings;
};

// Opens the snapping settings on the application's settings and saves them after OK: the entry
// point for the map control's editing tools. True on OK.
bool RunSnapSettingsDialog(CSnapSettings& settings, CWnd* parent = nullptr);

class CDistanceDlg : public CStackDialog
{
public:
    explicit CDistanceDlg(CWnd* parent = nullptr);
    CGeoPosition m_From;
    CGeoPosition m_To;
    CString m_strFromName;
    CString m_strToName;
    // The direction from the first to the second point as the positions give it: a mathematical
    // angle (counter-clockwise from grid east), shown as an azimuth; 0 shows as 90 degrees.
    double m_dBearing = 0.0;
    double m_dEast = 0, m_dNorth = 0, m_dHorizontal = 0, m_dVertical = 0, m_dSlope = 0;
    // The unit of the bearing ("deg" or "DMS", by the angle format shown).
    CAngleUnitCaption m_BearingUnit;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSelectFrom();
    void OnSelectTo();
    void Choose(bool from);
    void Recompute();
    DECLARE_MESSAGE_MAP()
};

class CPolylinePreviewCtrl;

class CEditObjectDlg : public CDialog
{
public:
    explicit CEditObjectDlg(CWnd* parent = nullptr);
    ~CEditObjectDlg() override;
    // Called by the opener before the dialog runs.
    void SetSourcePolyline(const CPolyline& line);
    // The generalised line when one was made, else the source; false when there is none.
    bool GetResult(CPolyline& line) const;
    bool m_bChanged = false;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Generalize(int position);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CPolylinePreviewCtrl> m_pPreview;
    CPolyline m_Source;
    bool m_bHasSource = false;
    CPolyline m_Result;
    bool m_bHasResult = false;
    CSliderCtrl m_Slider;
};
