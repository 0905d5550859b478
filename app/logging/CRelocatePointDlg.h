// The relocate dialogs: "Relocate Point" averages GPS epochs while the user stands at the new
// location (its averaging control shows their track and the progress toward the number of
// epochs the settings require) and moves the point there; "Relocate Point - MANUAL" moves it to
// the position picked with the stylus. Both end in the application's relocate operation.
#pragma once

#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "mapcontrol/CGpsAveragingMapCtrl.h"

class CUdfPointRecord;

class CRelocatePointDlg : public CStackDialog
{
public:
    explicit CRelocatePointDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // Takes the GPS fixes itself while the dialog is open.
    CGpsAveragingMapCtrl m_Averager;
    CUdfPointRecord* m_pPoint = nullptr;
};

class CRelocatePointManualDlg : public CStackDialog
{
public:
    explicit CRelocatePointManualDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CNorthingCaption m_NorthCaption;
    CEastingCaption m_EastCaption;
    CUdfPointRecord* m_pPoint = nullptr;
    double m_dLon = 0.0;    // radians
    double m_dLat = 0.0;    // radians
};
