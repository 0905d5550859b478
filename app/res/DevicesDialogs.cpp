// Dialog templates of the positioning devices.
#include "res/DevicesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

void RegisterDevicesStrings();

namespace
{
DialogTemplate WaitLaserShotTemplate()
{
    DialogTemplate t;
    t.caption = L"Waiting for Laser Shot";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    t.cx = 150;
    t.cy = 100;
    t.items = {
        {IDC_WAIT_LASER_TEXT, WC_STATIC, L"", 6, 6, 138, 68, WS_VISIBLE, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 50, 80, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
DialogTemplate LaserConfigTemplate()
{
    DialogTemplate t;
    t.caption = L"Laser Configuration";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 192;
    t.items = {
        {IDC_LASER_CONFIG_TABS, WC_TABCONTROL, L"", 2, 18, 156, 140, WS_VISIBLE | WS_TABSTOP, 0},
        {0, WC_STATIC, L"Height of Instrument", 4, 164, 70, 10, WS_VISIBLE, 0},
        {IDC_LASER_HEIGHT, WC_EDIT, L"", 76, 162, 44, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
        {IDC_LASER_HEIGHT_UNITS, WC_STATIC, L"", 124, 164, 30, 10, WS_VISIBLE, 0},
        {IDOK, WC_BUTTON, L"OK", 30, 176, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 176, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}

// The two pages share their layout; the third azimuth button differs.
DialogTemplate LaserPageTemplate(bool gpsPage)
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 124;
    const DWORD first = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
    const DWORD next = WS_VISIBLE | BS_AUTORADIOBUTTON;
    t.items = {
        {0, WC_STATIC, L"Use", 4, 2, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_USE_OFFSETS, WC_BUTTON, L"Laser Offset", 4, 12, 70, 10, first, 0},
        {IDC_LASER_NO_OFFSETS, WC_BUTTON, L"No Laser Offset", 76, 12, 72, 10, next, 0},
        {0, WC_STATIC, L"Method", 4, 26, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_RANGE_TRIANGULATION, WC_BUTTON, L"Range Triangulation", 4, 36, 90, 10, first, 0},
        {IDC_LASER_HORIZONTAL_ANGLE, WC_BUTTON, L"Horizontal Angle", 4, 46, 90, 10, next, 0},
        {IDC_LASER_AZIMUTH, WC_BUTTON, L"Azimuth", 4, 56, 60, 10, next, 0},
        {IDC_LASER_AZ_AUTO, WC_BUTTON, L"Auto", 12, 68, 36, 10, first, 0},
        {IDC_LASER_AZ_MANUAL, WC_BUTTON, L"Manual", 50, 68, 42, 10, next, 0},
        {gpsPage ? IDC_LASER_AZ_WALK : IDC_LASER_AZ_CONTINUOUS, WC_BUTTON, gpsPage ? L"Walk To" : L"Continuous",
         94, 68, 56, 10, next, 0},
        {0, WC_STATIC, L"Reference", 4, 82, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_REF_LAST, WC_BUTTON, L"Last Point", 4, 92, 70, 10, first, 0},
        {IDC_LASER_REF_MAP, WC_BUTTON, L"Select from Map", 4, 102, 80, 10, next, 0},
        {IDC_LASER_REF_GPS, WC_BUTTON, L"From GPS", 4, 112, 70, 10, next, 0},
    };
    if (!gpsPage)
        t.items.erase(t.items.begin(), t.items.begin() + 3);
    return t;
}
} // namespace

void RegisterDevicesResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDevicesStrings();
    RegisterDialogTemplate(IDD_WAIT_LASER_SHOT, WaitLaserShotTemplate());
    RegisterDialogTemplate(IDD_LASER_CONFIG, LaserConfigTemplate());
    RegisterDialogTemplate(IDD_LASER_GPS_OFFSET_PAGE, LaserPageTemplate(true));
    RegisterDialogTemplate(IDD_LASER_METHOD_PAGE, LaserPageTemplate(false));
}
