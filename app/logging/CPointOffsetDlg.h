// "Point Offset": where the logged point lies from the measured position, as a direction and a
// horizontal distance or as north and east offsets, returned as an azimuth and a distance. The
// round bearing dial sets the direction with the stylus.
#pragma once

#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

#include "ui/Gdi.h"

#include <vector>

// The dial: a face with an arrow pointing along the angle (a mathematical angle, radians
// counter-clockwise from east); a tap or drag sets the angle of the point from the centre.
class CBearingCtrl : public CStatic
{
public:
    CBearingCtrl();
    ~CBearingCtrl() override;
    void SetAngle(double angle);
    double GetAngle() const { return m_dAngle; }
    // The seven arrow vertices in client coordinates for an angle and a client size.
    static std::vector<POINT> ArrowVertices(double angle, int width, int height);
    // The mathematical angle of a client point seen from the centre (screen y downwards).
    static double AngleOfPoint(int x, int y, int width, int height);

    double m_dAngle;
    bool m_bTracking = false;

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnPaint();
    void Track(CPoint point);
    void DrawFace(CDC& dc, int width, int height);
    DECLARE_MESSAGE_MAP()

private:
    CDC m_MemDC;
    CBitmap m_Buffer;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_bPrepared = false;
};

// The base of the offset dialog: passes the template id; the dial calls OnBearingChanged.
class COffsetDialogBase : public CStackDialog
{
public:
    COffsetDialogBase(UINT id, CWnd* parent) : CStackDialog(id, parent) {}
    virtual void OnBearingChanged(double angle) { (void)angle; }
    virtual void OnOffsetOK() {}
};

class CPointOffsetDlg : public COffsetDialogBase
{
public:
    explicit CPointOffsetDlg(CWnd* parent = nullptr);

    // The azimuth of the offset (radians clockwise from north) and its distance in metres.
    double GetBearing() const;
    double GetDistance() const { return m_dResultDistance; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnBearingChanged(double angle) override;
    void OnOffsetOK() override;
    void OnBearingMode();
    void OnNorthEastMode();
    void ApplyTypedBearing();
    void EnableControls();

    CBearingCtrl m_Dial;
    BYTE m_bBearingMode = 1;
    int m_nBearingRadio = 0;
    int m_nNorthEastRadio = 1;
    CDistanceUnitCaption m_DistanceUnit;
    CAngleUnitCaption m_AngleUnit;
    CDistanceUnitCaption m_EastUnit;
    CDistanceUnitCaption m_NorthUnit;
    double m_dAngle;
    double m_dDistance = 0.0;
    double m_dNorth = 0.0;
    double m_dEast = 0.0;
    double m_dResultAngle = 0.0;
    double m_dResultDistance = 0.0;

protected:
    void OnOffsetOKClicked() { OnOffsetOK(); }
    DECLARE_MESSAGE_MAP()
};
