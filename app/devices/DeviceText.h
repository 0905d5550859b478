// The string-table text of the positioning devices' dialogs.
#pragma once

#include "core/CString.h"

// The text of string id (empty when the table has none).
CString Str(UINT id);
