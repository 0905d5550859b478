// The waypoint grid rules file (.wgr): the grid set-up and the ordered rules, as tag-like lines.
// Descriptions are written with "&", "<", ">" and line breaks escaped; a file whose texts all
// fit the ANSI code page is written in it, one with other characters as UTF-8 behind its
// byte-order mark, which the reader recognises. Files of earlier versions read as before.
#pragma once

#include "maptools/CGridRule.h"

#include <functional>
#include <memory>
#include <vector>

// The grid set-up that the file carries besides the rules.
struct CGridSetup
{
    double angle = 0.0;
    double area = 900.0;
    double height = 30.0;
    double width = 30.0;
    int gridType = 0; // 0 square, 1 hexagon
    int unit = 7;     // index into the distance units table
    bool gridLines = false;
};

using GridMessageFn = std::function<void(const CString&)>;

enum GridRulesReadResult
{
    GRR_OPEN_FAILED = -1,
    GRR_NO_VERSION = 1,
    GRR_BAD_VERSION = 2,
    GRR_NO_SETUP = 3,
    GRR_NOT_WHOLE = 4, // the file ends before its closing tag (cut short), or did not read to its end
    GRR_LOADED = 0,    // the set-up was read (the rules read follow in the list)
};

// Writes the whole file beside the old one, which it then replaces (a failure leaves the old file
// as it was); false after a message when it cannot be written.
[[nodiscard]] bool WriteGridRulesFile(const CString& path, const CGridSetup& setup,
                                      const std::vector<CGridRule*>& rules, const GridMessageFn& message);
// The file's text as it would be written (pieces of too-long rules and mismatched patterns are
// left out with their messages), before conversion to bytes.
CString ComposeGridRulesText(const CGridSetup& setup, const std::vector<CGridRule*>& rules,
                             const GridMessageFn& message);

// Reads the file's lines. The set-up is stored only once its line was read; rules that the
// grid engine cannot evaluate are refused with a message; reading stops at a RULE line without
// its closing ">".
int ReadGridRulesLines(const std::vector<CString>& lines, CGridSetup& setup,
                       std::vector<std::unique_ptr<CGridRule>>& rules, const GridMessageFn& message);
// Opens the file as text (others denied writing) and reads it.
int LoadGridRulesFile(const CString& path, CGridSetup& setup, std::vector<std::unique_ptr<CGridRule>>& rules,
                      const GridMessageFn& message);

// The attribute value after name="..." found at or after pos (pos moves to where the name was
// found); false when the name is missing.
bool FindAttribute(const CString& line, const wchar_t* name, int& pos, CString& value);
// Decimal integer with leading blanks skipped and trailing characters ignored; false without a
// digit or at the 32-bit limits.
bool GetIntValue(const CString& text, int& value);
// A double that uses every character of the text and is finite.
bool ParseDoubleValue(const CString& text, double& value);

CString EscapeRuleText(const CString& text);
CString UnescapeRuleText(const CString& text);
