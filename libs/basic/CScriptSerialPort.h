// The script library's own build of the GPS library's serial port (the same source, compiled into
// orvabasic), with the one operation more that scripts need: a read time-out of at least 10 ms.
#pragma once

#include "gps/CGpsSerialPort.h"

class CScriptSerialPort : public CGpsSerialPort
{
public:
    void SetReadTimeout(unsigned milliseconds)
    {
        m_nReadTimeout = milliseconds < 10 ? 10 : static_cast<int>(milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFFu : milliseconds);
    }
    int GetReadTimeout() const { return m_nReadTimeout; }
    int GetParity() const { return m_nParity; }
    BYTE GetStopBits() const { return m_nStopBits; }
};
