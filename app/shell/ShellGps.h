// The GPS engine's side of the application object, compiled apart from the project records
// (both name the signal quality codes).
#pragma once

#include "core/CString.h"

#include <memory>

class CGPSEngine;

CGPSEngine* MakeGpsEngine();
void SetGpsEmulationFolder(const CString& folder);
void InitGpsReceivers();
