// The laser settings as the program keeps them: section "Persist" of the application's profile
// and the application's log-with source. Shared by the laser configuration command and the laser
// logging commands.
#pragma once

#include "shell/COrvaFieldApp.h"

#include "devices/LaserSettings.h"

class CProgramLaserProfile : public CLaserProfile
{
public:
    int GetInt(const wchar_t* key, int def) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? static_cast<int>(app->GetProfileInt(L"Persist", key, def)) : def;
    }
    CString GetString(const wchar_t* key, const wchar_t* def) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->GetProfileString(L"Persist", key, def) : CString(def);
    }
    void WriteInt(const wchar_t* key, int value) override
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->WriteProfileInt(L"Persist", key, value);
    }
    void WriteString(const wchar_t* key, const CString& value) override
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->WriteProfileString(L"Persist", key, value);
    }
    int GetLogWith() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->GetLogWith() : 1;
    }
};
