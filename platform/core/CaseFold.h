// The program's one case folding for keys and names compared without case (dBASE key searches,
// menu item names): every character through OrvaToUpper (CString.h), so that "müller" and
// "MÜLLER" fold to the same text whatever the C library's locale is.
#pragma once

#include <string>
#include <string_view>

std::wstring OrvaFoldCase(std::wstring_view text);
