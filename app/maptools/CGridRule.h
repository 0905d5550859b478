// One waypoint placement rule of grid generation: which cells get a way point (a tiled pattern,
// every n-th cell, or all cells), with which icon and label, where inside the cell, and how it
// competes with other rules for a cell (weight, or ignoring weights).
#pragma once

#include "core/CString.h"

#include <vector>

class CGridRule
{
public:
    enum Type
    {
        TypePattern = 0,
        TypeEvery = 1,
        TypeAll = 2
    };
    enum Placement
    {
        PlaceCentered = 0,
        PlaceUnaligned = 1,
        PlaceRandom = 2
    };

    CGridRule() = default;
    CGridRule(const CGridRule&) = default;
    CGridRule& operator=(const CGridRule&) = default;

    CString m_strDescription;
    int m_nIcon = 0;
    short m_nWeight = 0;
    bool m_bIgnoreWeight = false;
    short m_nType = TypeAll;
    short m_nEvery = 1;
    short m_nPlacement = PlaceCentered;
    short m_nPercent = 100;
    short m_nPatternWidth = 0;
    short m_nPatternHeight = 0;
    short m_nPatternOffset = 0;
    short m_nPatternOrientation = 0; // 0 vertical, 1 horizontal
    // Pattern rows, each of pattern-width cells (0 off, 1 on); a pattern rule has pattern-height
    // rows.
    std::vector<std::vector<unsigned char>> m_Rows;

    // A percent outside 0..100 is brought into it, so that the square root of the area share
    // the placements take is always of a share between none and the whole cell.
    static short ClampPercent(int percent);
    // Whether the grid engine can evaluate the rule: an every-rule needs every >= 1, a pattern
    // rule a size of at least 1 x 1 with exactly that many rows and cells. The reason is written
    // when it cannot.
    bool IsUsable(CString* reason = nullptr) const;
    bool PatternCell(int row, int column) const;
};
