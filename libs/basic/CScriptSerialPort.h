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

    // Whether the port can be read or written now. A port whose device went away (a read or write
    // found it hung up: unplugged, switched off, its node removed) is closed; from then on the
    // same device is opened again at most every few seconds. Until it is back the port is still
    // the script's (IsAway): reads receive nothing and writes fail. A read of such a port (wait
    // true) waits up to its read time-out first, as a read of a silent line does, so that a script
    // polling the port keeps its pace. A port that never opened stays closed.
    bool Usable(bool wait);
    bool IsAway() const { return m_bLost; }

private:
    static constexpr DWORD kReopenEveryMs = 3000;
    bool m_bLost = false;
    DWORD m_dwNextOpen = 0;
};
