// The instrument protocols by model number, one parser per instrument family, and the shared
// conversions they use.
#pragma once

#include "core/CString.h"

class CLaserDevice;
class CLaserShot;

// Parses one complete line (with its final carriage return); false when the line is rejected.
// A parser may talk back to the instrument through the device.
using LaserParser = bool (*)(CLaserDevice& device, const CString& line, CLaserShot& shot);

struct LaserModel
{
    int number;
    const wchar_t* name; // text of the laser type list; empty for a model not offered there
    int parity;          // port parity code (data bits follow it)
    LaserParser parse;
};

// The model of that number, or nullptr outside 0-8.
const LaserModel* FindLaserModel(int model);

bool ParseLti(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseGsi(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseLaserLocator(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseLaserCraft(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseLaserAtlanta(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseNikon(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseSemicolonFields(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseMdl(CLaserDevice& device, const CString& line, CLaserShot& shot);
bool ParseHaglof(CLaserDevice& device, const CString& line, CLaserShot& shot);

namespace laser
{
// The US survey foot (1200/3937 m), which the instruments report in.
constexpr double kFootFactor = 0.30480060960121924;
constexpr double kGonsToDegrees = 0.9;
// Leading decimal number of the text (sign, digits and, when allowed, a decimal point); false
// when none. The forms with a pointer read at most n characters of a line in place.
bool ReadDecimal(const CString& text, double& value, bool allowPoint = true);
bool ReadDecimal(const wchar_t* text, size_t n, double& value, bool allowPoint = true);
// Leading base-10 integer of the text; false when none or when it overflows 32 bits.
bool ReadInteger(const CString& text, long long& value);
bool ReadInteger(const wchar_t* text, size_t n, long long& value);
} // namespace laser
