// The string-table ids the foundation services use, with the built-in English texts that stand in
// while the program's string table does not hold them.
#pragma once

#include "core/WinTypes.h"

// The label of nautical miles in distance texts (the program's table should hold "NM").
#define IDS_UNIT_NAUTICAL_MILES 33490

// The built-in text of a foundation string id, or null for an id the foundation does not know.
LPCWSTR FoundationDefaultString(UINT id);
