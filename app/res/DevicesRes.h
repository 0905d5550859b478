// Resource ids of the positioning devices: the laser prompts and the "Waiting for Laser Shot" box.
#pragma once

#define IDD_WAIT_LASER_SHOT 186
#define IDC_WAIT_LASER_TEXT 1041

#define IDS_LASER_NO_LAST_POINT_TEXT 430
#define IDS_LASER_RETRY_TEXT 431
#define IDS_LASER_NO_TRIANGLE_TEXT 432
#define IDS_LASER_PLUG_LASER_TEXT 433
#define IDS_LASER_PLUG_GPS_TEXT 434
#define IDS_LASER_TAKE_SHOT 435
#define IDS_LASER_NO_CONTINUOUS_TEXT 895

// Registers the devices' dialog templates and strings once; called by the devices' dialogs.
void RegisterDevicesResources();
