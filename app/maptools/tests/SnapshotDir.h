// Where the map tools' tests save the PNG pictures for a person to look at.
#pragma once

#include "TestPaths.h"
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string MapToolsSnapshot(const char* name)
{
    const char* env = std::getenv("ORVA_SNAPSHOT_DIR");
    const std::string dir = env ? env : ORVA_SNAPSHOT_DIR;
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}
