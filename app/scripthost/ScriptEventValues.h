// Script values built from the records that the program's hints carry.
#pragma once

#include "basic/CBasicVariable.h"
#include "core/WinTypes.h"

// From the CGPSData of hint 12.
CBasicVariable ScriptGpsEventValue(LPARAM data);
