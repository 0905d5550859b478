/*
 * Gathers the script function families into one list and checks each entry: its name has not come
 * up before, holds no capital A to Z and comes with a handler. One set of names serves the whole
 * list, so a clash shows wherever the second copy stands, even inside a single family.
 */
#include "scripthost/ScriptFunctionTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(ScriptFunctionTable, NoNameIsInTwoFamilies)
{
    // The list is kept by hand; a family left out here goes unchecked.
    const SScriptFunctionFamily families[] = {
        GetCommandScriptFunctions(),      GetEventScriptFunctions(),       GetIpcScriptFunctions(),
        GetHandOffScriptFunctions(),      GetToolbarScriptFunctions(),     GetMacroScriptFunctions(),
        GetProjectQueryScriptFunctions(), GetProjectEditScriptFunctions(), GetMapViewScriptFunctions(),
        GetGpsLoggingScriptFunctions(),   GetFeatureLinkScriptFunctions(), GetRegistryScriptFunctions(),
        GetCoordinateScriptFunctions(),   GetFileScriptFunctions(),        GetRedliningScriptFunctions(),
        GetShapefileScriptFunctions(),    GetWaypointScriptFunctions(),    GetScreenDebugScriptFunctions()};
    std::set<std::wstring> names;
    for (const SScriptFunctionFamily& family : families)
        for (std::size_t i = 0; i < family.nCount; ++i)
        {
            const std::wstring name = family.pFunctions[i].pszName;
            EXPECT_TRUE(names.insert(name).second) << "registered twice";
            EXPECT_NE(family.pFunctions[i].pfnHandler, nullptr);
            for (wchar_t c : name)
                EXPECT_FALSE(c >= L'A' && c <= L'Z') << "names are lower case";
        }
}
