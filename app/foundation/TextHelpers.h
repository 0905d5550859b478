// Helpers on texts: message patterns with %1 and %2, loose comparison, numbered names, lists of
// strings, and copies of wide text into fixed buffers (wide or 8-bit).
#pragma once

#include "core/CString.h"

#include <cstddef>

class CStringArray;

CString FormatString2(const CString& pattern, const CString& first, const CString& second);
bool SameTextNoCase(CString a, CString b);
// Tree -> Tree#2, Tree# -> Tree#2, Tree#7 -> Tree#8, Tree#x -> Tree#x#2.
void IncrementNameNumber(CString& name);
void RemoveDuplicateStrings(CStringArray& list);
bool StringArrayContains(const CString& text, const CStringArray& list);
void SortStringArray(CStringArray& list);
// Copies at most n characters (padding with zeros up to n); unless noTerminator, dest[n] = 0, so
// dest must hold n + 1 characters.
void CopyWideString(wchar_t* dest, const wchar_t* source, size_t n, bool noTerminator);
// Converts to at most n bytes of 8-bit text (Windows-1252); unless noTerminator, dest[n] = 0, so
// dest must hold n + 1 bytes.
void WideToMultiByte(char* dest, const wchar_t* source, size_t n, bool noTerminator);
