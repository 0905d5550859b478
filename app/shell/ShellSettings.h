// The table of the application's profile keys that are plain values, for the settings storage
// and its tests.
#pragma once

#include "core/CString.h"

#include <vector>

class COrvaFieldApp;

enum class SettingKind
{
    Bool,
    Int,
    Real,
    String
};

// A key and the application's value it stores: the value is reached through a function, since
// some of the application's settings are references to the project's (one value for both).
struct ShellSetting
{
    const wchar_t* section;
    const wchar_t* key;
    SettingKind kind;
    int intDefault;
    const wchar_t* textDefault;
    bool& (*boolValue)(COrvaFieldApp&);
    int& (*intValue)(COrvaFieldApp&);
    double& (*realValue)(COrvaFieldApp&);
    CString& (*stringValue)(COrvaFieldApp&);
};

// Every plain "Persist" and "View" key in reading order.
std::vector<ShellSetting> ShellSettingsTable();
