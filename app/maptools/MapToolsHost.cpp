/*
 * Holds the one set of hooks and routes profile access through it: an installed profile hook is
 * used first, then the application object, and with neither a read gives the caller's default and
 * a write is dropped.
 */
#include "maptools/MapToolsHost.h"

#include "ui/WinApp.h"

#include <stdexcept>
#include <string>

CMapToolsHost& MapToolsHost()
{
    // Built on the first call, so code that runs during static initialisation can reach it too;
    // callers share this object and fill its hooks in place.
    static CMapToolsHost host;
    return host;
}

void MtHookUnset(const char* name)
{
    throw std::logic_error(std::string("map tools hook used before the program installed it: ") + name);
}

int MtProfileInt(const wchar_t* section, const wchar_t* key, int def)
{
    if (MapToolsHost().getProfileInt)
        return MapToolsHost().getProfileInt(section, key, def);
    if (CWinApp* app = AfxGetApp())
        return static_cast<int>(app->GetProfileInt(section, key, def));
    return def;
}

CString MtProfileString(const wchar_t* section, const wchar_t* key, const wchar_t* def)
{
    if (MapToolsHost().getProfileString)
        return MapToolsHost().getProfileString(section, key, def);
    if (CWinApp* app = AfxGetApp())
        return app->GetProfileString(section, key, def);
    return CString(def);
}

void MtWriteProfileInt(const wchar_t* section, const wchar_t* key, int value)
{
    if (MapToolsHost().writeProfileInt)
        MapToolsHost().writeProfileInt(section, key, value);
    else if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(section, key, value);
}

void MtWriteProfileString(const wchar_t* section, const wchar_t* key, const CString& value)
{
    if (MapToolsHost().writeProfileString)
        MapToolsHost().writeProfileString(section, key, value);
    else if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(section, key, value);
}
