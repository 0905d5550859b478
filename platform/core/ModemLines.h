// Record of the modem-line changes each serial port was asked for. A pseudo-terminal has no RTS
// or DTR line to look at, so EscapeCommFunction notes every request here, and tests read the
// record back to see what a driver did to the line.
#pragma once

#include "core/WinTypes.h"

#include <vector>

// Called by EscapeCommFunction for every function code it is given on an open port.
void RecordModemLineRequest(HANDLE port, DWORD function);
// The codes (SETRTS, CLRRTS, SETDTR, ...) asked for on that handle, oldest first.
std::vector<DWORD> GetModemLineRequests(HANDLE port);
// Forgets the requests of every port.
void ClearModemLineRequests();
