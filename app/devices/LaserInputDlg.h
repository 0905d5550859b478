// The laser input dialogs: one laser measurement (or typed values in manual-entry laser mode) for
// the laser measurement controller. Shots reach the dialog as update hint 25 while the
// controller's reader thread runs; Log fills the result record and closes with OK.
#pragma once

#include "devices/LaserDialogServices.h"
#include "devices/LaserMeasurement.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "ui/ModalLoops.h"

// Update hint of a laser measurement (the main frame's WM_LASER_SHOT).
#define HINT_LASER_SHOT 25

class CLaserInputDlg : public CStackDialog, public CBroadcastListener
{
public:
    CLaserInputDlg(UINT templateId, CLaserMeasurement& controller, CLaserDialogServices& services,
                   CWnd* parent);

    // Hint 25 with a shot whose distance is valid: the shot counts as received.
    void OnUpdate(UINT hint, LPARAM data) override;
    // Question 426 while no shot was received (not in manual-entry mode, not after the user
    // ticked its box this session); false when the user answers No.
    bool ConfirmLogWithoutShot(int shotReceived);
    const CLaserInputResult& GetResult() const { return m_result; }
    bool ShotReceived() const { return m_shotReceived != 0; }

    // Horizontal distance and signed vertical distance of a shot.
    static void ShotDistances(const CLaserShot& shot, double& horizontal, double& vertical);
    // Asks question 426 again (tests; the program asks until the user ticks the box).
    static void ResetSession();

protected:
    virtual void OnLaserShot(const CLaserShot& shot) { (void)shot; }
    // Shows a shot's values in the fields without taking it: the last shot that came while a box
    // of an earlier shot was up, once that box has been answered.
    virtual void ShowShot(const CLaserShot& shot) { (void)shot; }
    BOOL OnInitDialog() override;
    // Enter does nothing: only Log logs.
    void OnOK() override {}
    void OnCancel() override;
    void OnFeature();
    void OnRefs();
    // Writes one field into its control (data exchange of that field only).
    void ShowDistance(int id, double& metres);
    void ShowAngle(int id, double& angle);
    void FocusEdit(int id);
    // Attaches the unit captions of the template (ids of 0 are skipped).
    void AttachCaptions(std::initializer_list<int> distanceIds, int angleId);

    CLaserMeasurement& m_controller;
    // The program's services, given to the dialog when it is opened.
    CLaserDialogServices& m_services;
    CLaserInputResult m_result;
    int m_shotReceived = 0;
    CDistanceUnitCaption m_unitCaptions[3];
    CAngleUnitCaption m_angleCaption;

private:
    // The boxes that shots open (a field without a valid value, a point that could not be
    // logged): the shots go on while one is up, and each would open another.
    CBoxSource m_ShotBoxes;
    CLaserShot m_WaitingShot;
    bool m_bShotWaiting = false;

    DECLARE_MESSAGE_MAP()
};

// The values the azimuth dialogs keep for the whole run of the program.
struct CLaserAzimuthMemory
{
    double targetHeight = 0;
    int backsight = 0;
};

// Manual Azimuth (2039) and Auto Azimuth (2044): the same controls; the auto dialog takes the
// instrument's azimuth.
class CLaserAzimuthDlg : public CLaserInputDlg
{
public:
    CLaserAzimuthDlg(UINT templateId, bool autoAzimuth, CLaserMeasurement& controller,
                     CLaserDialogServices& services, CWnd* parent);

    double m_Horizontal = 0;
    double m_Vertical = 0;
    double m_Azimuth = 1.5707963267948966;
    double m_TargetHeight = 0;
    int m_Backsight = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void OnLog();
    CLaserAzimuthMemory& Memory();

    bool m_auto;
    DECLARE_MESSAGE_MAP()
};

class CLaserManualAzimuthDlg : public CLaserAzimuthDlg
{
public:
    CLaserManualAzimuthDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);
};

class CLaserAutoAzimuthDlg : public CLaserAzimuthDlg
{
public:
    CLaserAutoAzimuthDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);
};

// Walk Toward Azimuth (2042): the azimuth is the bearing from reference point 1 to a GPS position
// recorded after walking toward the target.
class CLaserWalkTowardDlg : public CLaserInputDlg
{
public:
    CLaserWalkTowardDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);

    double m_Horizontal = 0;
    double m_Vertical = 0;
    double m_Azimuth = 1.5707963267948966;
    double m_TargetHeight = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void OnFarEnough();
    void OnLog();
    DECLARE_MESSAGE_MAP()
};

// Range Triangulation (2040): a distance from reference point 1, then Next picks reference point
// 2 and a second distance.
class CLaserTriangulationDlg : public CLaserInputDlg
{
public:
    CLaserTriangulationDlg(CLaserMeasurement& controller, CLaserDialogServices& services, CWnd* parent);

    double m_First = 0;
    double m_Second = 0;
    double m_TargetHeight = 0;
    int m_Right = 0;
    int m_Occupy = 0;
    double m_FirstVertical = 0;
    unsigned char m_Stage = 0;
    // True while Next asks for reference point 2 (its choice runs a message loop).
    bool m_bPickingReference = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLaserShot(const CLaserShot& shot) override;
    void OnNext();
    void OnLog();
    DECLARE_MESSAGE_MAP()
};

// Creates and runs the input dialog of the method in force (as the controller's
// RunInputDialog): IDOK with the result filled, another value when nothing is to be logged.
int RunLaserInputDialog(int method, int azimuthMode, CLaserMeasurement& controller, CLaserInputResult& result,
                        CLaserDialogServices& services, CWnd* parent = nullptr);
// The continuous dialog (2087), run modally (as the controller's RunContinuousDialog).
void RunLaserContinuousDialog(CLaserMeasurement& controller, CLaserDialogServices& services,
                              CWnd* parent = nullptr);
