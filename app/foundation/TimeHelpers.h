// Conversions between GPS time (week and seconds), calendar dates, Julian days and the
// framework's time values, and the program's texts of times and dates. Everything uses the
// device's local clock; no time zone or leap-second correction is applied.
#pragma once

#include "core/CString.h"
#include "core/Time.h"

#include <cstdint>

bool IsLeapYear(int year);
// The calendar date of a GPS time. A week below 1024 comes from a receiver that counts weeks in
// 10 bits: it is placed in the 1024-week era nearest the device clock's GPS week.
void GpsWeekToDate(std::uint16_t week, double secondsOfWeek, int& month, int& day, int& year);
// The full week number of a 10-bit week (below 1024) in the era nearest the reference week; weeks
// from 1024 on are returned as they are.
int ResolveGpsWeek(int week, int referenceWeek);
double JulianDay(int year, int month, int day, int hour, int minute, int second);
int GetCurrentGpsWeek();
long GetCurrentGpsSecondsOfWeek();
// The time of a fix: the date and hour from the device clock, minute and second from the GPS.
CTime GpsSecondsToTime(double seconds);
CTimeSpan MakeTimeSpan(long days, int hours, int minutes, int seconds);
CString FormatTimeOfDay(CTime& time, bool clock24, bool withSeconds);
CString FormatDate(CTime& time, const CString& separator);
// "%02d/%02d/%4d" (month, day, year) of an automation date; "null" for 0.0.
CString FormatDateValue(double date);
