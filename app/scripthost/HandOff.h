// The hand-off records of the varirary cruising programs and the operations that find and feed
// their windows.
#pragma once

#include "core/CString.h"
#include "core/Messages.h"

#include <cstdint>
#include <string>

// The name of the shared memory in which the Lumbrix program publishes five 16-bit values, the
// first of them its current plot number.
inline constexpr const wchar_t* kLumbrixMapFile = L"LumbrixWinCEHinstanceMapFile";

// A record as sent: 128 UTF-16 code units (256 bytes), zero-filled after the text, which is the
// body followed by ", <length>, <checksum>\r\n".
struct SHandOffRecord
{
    enum
    {
        UNITS = 128
    };
    char16_t units[UNITS];
};

// The record of a body; false (and nothing of the body in the record) when the body and its tail
// do not fit in 127 code units.
[[nodiscard]] bool BuildHandOffRecord(const std::wstring& body, SHandOffRecord& record);
std::wstring KvtPointBody(const CString& text, double first, double second);
std::wstring LumbrixPlotBody(const CString& t1, const CString& t2, const CString& t3, const CString& t4,
                             double first, double second, int plot);

// The first visible, unowned top-level window other than start whose title begins with (prefix)
// or contains the given title; windows titled "Desktop" are passed over.
HWND FindProgramWindow(HWND start, LPCTSTR title, bool prefix);
bool SendKvtPoint(const CString& text, double first, double second);
bool SendLumbrixPlot(bool activateAgain, const CString& t1, const CString& t2, const CString& t3,
                     const CString& t4, double first, double second, int plot);
bool ReadLumbrixPlotInfo(WORD values[5]);
bool SendPelgorRecord(UINT a, UINT b);
