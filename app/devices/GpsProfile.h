// The profile as the GPS cursor and track read and write it: one section's keys. CAppProfile
// uses the application's profile functions; tests give a map.
#pragma once

#include "core/CString.h"

class CGpsProfile
{
public:
    virtual ~CGpsProfile() = default;
    virtual int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) = 0;
    virtual CString GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) = 0;
    virtual void WriteInt(const wchar_t* section, const wchar_t* key, int value) = 0;
    virtual void WriteString(const wchar_t* section, const wchar_t* key, const CString& value) = 0;
};

class CAppProfile : public CGpsProfile
{
public:
    int GetInt(const wchar_t* section, const wchar_t* key, int defaultValue) override;
    CString GetString(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue) override;
    void WriteInt(const wchar_t* section, const wchar_t* key, int value) override;
    void WriteString(const wchar_t* section, const wchar_t* key, const CString& value) override;
};
