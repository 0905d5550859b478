// Height of Object: the height of a tree, pole or building from two laser shots taken from one
// standing point (top and bottom), or from three slope distances typed by hand. The result is
// only shown.
#pragma once

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CHeightPage : public CTabPageDlg
{
public:
    CHeightPage(UINT id, CWnd* parent) : CTabPageDlg(id, parent) {}
    // Computes the height into the dialog's height; false when it cannot.
    virtual bool Solve(double& height) = 0;
};

class CHeightShotsPage : public CHeightPage
{
public:
    CHeightShotsPage();
    bool Solve(double& height) override;
    // Height between the two aimed points by the law of cosines (0 when the radicand is not positive).
    static double HeightFromShots(double top, double topInclination, double bottom, double bottomInclination);

    double m_TopDistance = 0;
    double m_BottomDistance = 0;
    double m_TopInclination = 0;
    double m_BottomInclination = 0;
    unsigned char m_TopTaken = 0;
    unsigned char m_BottomTaken = 0;
    // Set by the dialog: the first shot pauses the GPS engine once.
    bool* m_pGpsPaused = nullptr;

protected:
    void OnShot1();
    void OnShot2();
    void TakeShot(bool top);
    DECLARE_MESSAGE_MAP()
};

class CHeightDistancesPage : public CHeightPage
{
public:
    CHeightDistancesPage();
    bool Solve(double& height) override;

    double m_Bottom = 0;
    double m_Top = 0;
    double m_Straight = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnExample();

    CFrameStatic m_Frame;
    CDistanceUnitCaption m_Units[3];
    DECLARE_MESSAGE_MAP()
};

class CHeightDlg : public CStackDialog
{
public:
    explicit CHeightDlg(CWnd* parent = nullptr);

    CHeightShotsPage m_ShotsPage;
    CHeightDistancesPage m_DistancesPage;
    bool m_GpsPaused = false;
    CPageTabCtrl m_Tab;
    double m_Height = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSolve();
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()
};

class CExampleDlg : public CStackDialog
{
public:
    explicit CExampleDlg(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    std::unique_ptr<CStatic> m_Picture;
};

// The view's Height of Object command.
void RunHeightOfObjectDialog(CWnd* parent = nullptr);
