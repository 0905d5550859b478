// Services of the program and the platform that the library uses: pauses, the application
// profile, the program folder, text files, the library's own strings and the GPS
// week of the device clock.
#pragma once

#include "core/CString.h"
#include "core/Time.h"
#include "core/WinTypes.h"

#include <vector>

class CProfile;

void GpsSleep(int milliseconds);
// Replaces the pauses of GpsSleep (null restores them); lets tests record the pauses between
// receiver commands instead of waiting them out.
void GpsSetSleepHook(void (*hook)(int milliseconds));

// The application profile on which the receivers keep their settings (section = receiver
// name). Until the program sets one, the library uses HKEY_CURRENT_USER\Software\Orva\OrvaField.
void GpsSetProfile(CProfile* profile);
int GpsProfileGetInt(const CString& section, const wchar_t* entry, int defaultValue);
bool GpsProfileWriteInt(const CString& section, const wchar_t* entry, int value);

// Folder of the running program, with its trailing "\".
CString GpsProgramFolder();
// Whole content of a file (handheld path); false when it cannot be opened.
bool GpsReadFileBytes(const CString& path, std::vector<BYTE>& bytes);
// Lines of a text file (UTF-16LE with byte-order mark, otherwise one byte per character),
// without their line ends.
bool GpsReadTextFile(const CString& path, std::vector<CString>& lines);
bool GpsFileExists(const CString& path);

// Strings 11 to 18 of the library's string table.
CString LoadModuleString(UINT id);

// GPS time is UTC plus the leap seconds UTC has taken since 6 January 1980 (18 from 2017): the
// seconds GPS time is ahead of UTC at a UTC date.
int GpsMinusUtcSeconds(int year, int month, int day);
// The GPS week and seconds of the week of a UTC time (never the local time: a GPS week starts at
// midnight GPS time between Saturday and Sunday, whatever the time zone).
void UtcToGpsTime(const SYSTEMTIME& utc, int& week, double& secondsOfWeek);
// The GPS week and seconds of the week of the device's clock.
void GpsTimeFromDeviceClock(int& week, double& secondsOfWeek);
// The GPS week of the device's clock.
int GpsWeekFromDeviceClock();
// The week of a receiver's time of week (seconds): the week that puts it nearest to the device's
// clock, so that an epoch timed just before the week's end keeps its week after the clock has
// passed into the next one.
int GpsWeekOfTimeOfWeek(double timeOfWeek);
