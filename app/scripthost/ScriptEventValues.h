// Script values built from the records that the program's hints carry.
#pragma once

#include "basic/CBasicVariable.h"
#include "core/WinTypes.h"

// From the CGPSData of hint 12.
CBasicVariable ScriptGpsEventValue(LPARAM data);

// A GPS epoch record for code that cannot include the GPS library's types beside the project's
// (the benchmark): a fix with the given position and the first `used` satellite slots in use.
class CScriptGpsFix
{
public:
    CScriptGpsFix(double latitude, double longitude, double height, int used);
    ~CScriptGpsFix();
    CScriptGpsFix(const CScriptGpsFix&) = delete;
    CScriptGpsFix& operator=(const CScriptGpsFix&) = delete;
    // The record, as hint 12 carries it.
    LPARAM GetData() const { return reinterpret_cast<LPARAM>(m_pData); }

private:
    void* m_pData;
};
