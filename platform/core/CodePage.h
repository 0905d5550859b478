// Code pages: the conversions between the program's wide text (wchar_t, UTF-32 on the host) and
// the byte encodings it meets in files, ports and records:
// - CP_ACP (the handheld's ANSI code page) is Windows-1252, CP_UTF8 is UTF-8;
// - UTF-16LE for wide fields of binary records and Unicode text files (surrogate pairs are joined
//   on reading and made on writing);
// - fixed-size text fields of binary records, 8-bit (Windows-1252) or UTF-16LE, zero-padded.
#pragma once

#include "core/WinTypes.h"

#include <cstddef>
#include <string>
#include <string_view>

class CString;

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x01
#define MB_COMPOSITE 0x02
#define MB_USEGLYPHCHARS 0x04
#define MB_ERR_INVALID_CHARS 0x08
#define WC_COMPOSITECHECK 0x200
#define WC_DISCARDNS 0x10
#define WC_SEPCHARS 0x20
#define WC_DEFAULTCHAR 0x40
#define WC_NO_BEST_FIT_CHARS 0x400

// Converts cbMultiByte bytes (-1: up to and including the terminating 0) of code page CodePage
// (CP_ACP, CP_OEMCP, CP_THREAD_ACP and 1252 are Windows-1252; CP_UTF8) into wide characters.
// With cchWideChar 0 it returns the number of characters needed; otherwise the number written,
// or 0 with ERROR_INSUFFICIENT_BUFFER when they do not fit (nothing beyond cchWideChar is
// written). Bytes that are not valid UTF-8 become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION
// under MB_ERR_INVALID_CHARS. Unknown code pages fail with ERROR_INVALID_PARAMETER.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// The reverse conversion. Characters with no Windows-1252 byte become lpDefaultChar's first byte
// (default '?') and set *lpUsedDefaultChar (which must be null for CP_UTF8).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

namespace CodePage
{
// Windows-1252: every byte maps to one character (the five unassigned bytes 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D map to the C1 controls of the same value, as the handheld does).
wchar_t AnsiToWide(unsigned char byte);
// The Windows-1252 byte of a character; false when it has none.
bool WideToAnsi(wchar_t ch, unsigned char& byte);
std::wstring AnsiToWide(std::string_view bytes);
// Characters with no Windows-1252 byte become defaultChar.
std::string WideToAnsi(std::wstring_view text, char defaultChar = '?');

// UTF-8. Invalid sequences (overlong, surrogates, beyond U+10FFFF, truncated) become U+FFFD.
std::wstring Utf8ToWide(std::string_view bytes);
std::string WideToUtf8(std::wstring_view text);
// Appends the UTF-8 bytes of one character (surrogates and values beyond U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, wchar_t ch);

// UTF-16LE from bytes: units are read little-endian (an odd last byte is ignored), surrogate pairs
// are joined, and unpaired surrogates become U+FFFD.
std::wstring Utf16LeToWide(const void* bytes, size_t byteCount);
// Wide text as UTF-16LE bytes; characters above U+FFFF become surrogate pairs.
std::string WideToUtf16Le(std::wstring_view text);

// Fixed-size fields of binary records. Readers stop at the first 0 (byte, or 16-bit unit) or at
// the end of the field and never read beyond fieldBytes. Writers fill the whole field: the text,
// cut to fit (never inside a surrogate pair), then zeros. With terminate true at least one zero
// byte/unit is kept at the end, so the text is at most fieldBytes - 1 bytes or
// fieldBytes / 2 - 1 units; with terminate false the text may fill the field. The writers return
// false when the text had to be cut.
CString ReadAnsiField(const void* field, size_t fieldBytes);
bool WriteAnsiField(void* field, size_t fieldBytes, std::wstring_view text, bool terminate = true);
CString ReadUtf16Field(const void* field, size_t fieldBytes);
bool WriteUtf16Field(void* field, size_t fieldBytes, std::wstring_view text, bool terminate = true);
} // namespace CodePage

// The handheld C runtime's wcstombs and mbstowcs, on Windows-1252 whatever the host's locale.
// OrvaWcstombs writes at most n bytes of src (up to its terminator) into dest and a terminating 0
// when there is room; it returns the bytes written without the terminator, or (size_t)-1 when a
// character has no Windows-1252 byte. With a null dest it returns the bytes needed. OrvaMbstowcs is
// the reverse (every byte converts).
size_t OrvaWcstombs(char* dest, const wchar_t* src, size_t n);
size_t OrvaMbstowcs(wchar_t* dest, const char* src, size_t n);
