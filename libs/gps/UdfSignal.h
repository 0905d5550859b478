// The system's GPS quality codes: carried by the receiver's fixes and stored with logged points.
#pragma once

enum UDF_SIGNAL_QUALITY
{
    UDF_SIGNAL_NONE = 0,
    UDF_SIGNAL_GPS = 1,
    UDF_SIGNAL_CORRECTED_GPS = 2,
    UDF_SIGNAL_CALCULATED = 3,
    UDF_SIGNAL_MANUAL = 4,
    UDF_SIGNAL_RTK_CODE = 5,
    UDF_SIGNAL_RTK_FIXED = 6,
    UDF_SIGNAL_RTK_FLOAT = 7,
    UDF_SIGNAL_POSTPROCESSED = 8,
    UDF_SIGNAL_WAAS = 9,
    UDF_SIGNAL_UNKNOWN = 10
};
