// The relocate dialogs: "Relocate Point" averages GPS epochs while the user stands at the new
// location and moves the point there; "Relocate Point - MANUAL" moves it to the position picked
// with the stylus. Both end in the application's relocate operation.
#pragma once

#include "logging/CGpsAverager.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CUdfPointRecord;

class CRelocatePointDlg : public CStackDialog, public CBroadcastListener
{
public:
    explicit CRelocatePointDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnUpdate(UINT hint, LPARAM data) override;

    CGpsAverager m_Averager;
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
    double m_dLon = 0.0;
    double m_dLat = 0.0;
    double m_dHeight = 0.0; // not used: the point keeps its height
};
