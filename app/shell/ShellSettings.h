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

struct ShellSetting
{
    const wchar_t* section;
    const wchar_t* key;
    SettingKind kind;
    int intDefault;
    const wchar_t* textDefault;
    bool COrvaFieldApp::*boolMember;
    int COrvaFieldApp::*intMember;
    double COrvaFieldApp::*realMember;
    CString COrvaFieldApp::*stringMember;
};

// Every plain "Persist" and "View" key in reading order.
std::vector<ShellSetting> ShellSettingsTable();
