// Every test of the foundation works in a device root of its own, made fresh for the run.
#pragma once

#include "core/CString.h"

#include <filesystem>

// The host folder of the device root.
const std::filesystem::path& TestRootHost();
// A new, empty folder under the device root for one test, as a handheld path ("\name").
CString MakeTestFolder(const wchar_t* name);
