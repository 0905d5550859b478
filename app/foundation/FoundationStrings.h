// The string-table ids the foundation services use, with the built-in English texts that stand in
// while the program's string table does not hold them.
#pragma once

#include "core/WinTypes.h"
#include "res/FoundationRes.h"

// The built-in text of a foundation string id, or null for an id the foundation does not know.
LPCWSTR FoundationDefaultString(UINT id);
