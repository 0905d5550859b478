/*
 * Turns a string-table id into text for the device dialogs.
 */
#include "devices/DeviceText.h"

CString Str(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
