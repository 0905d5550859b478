// The 64-level map of cell headers and library cells: four 16-bit words, level L (1-64) is bit
// (L - 1) mod 16 of word (L - 1) / 16. Level 0 stands for every level and reads as used; levels
// outside 0-64 read as unused and are never written.
#pragma once

inline bool DgnLevelMapGet(const unsigned char* map, int level)
{
    if (level == 0)
        return true;
    if (level < 1 || level > 64)
        return false;
    const int bit = (level - 1) % 16, word = (level - 1) / 16;
    const unsigned w = map[2 * word] | (map[2 * word + 1] << 8);
    return (w >> bit) & 1u;
}

// Answers whether the level was one the map can hold (and so was written).
inline bool DgnLevelMapSet(unsigned char* map, int level, bool used)
{
    if (level < 1 || level > 64)
        return false;
    const int bit = (level - 1) % 16, word = (level - 1) / 16;
    unsigned w = map[2 * word] | (map[2 * word + 1] << 8);
    if (used)
        w |= 1u << bit;
    else
        w &= ~(1u << bit);
    map[2 * word] = static_cast<unsigned char>(w & 0xFF);
    map[2 * word + 1] = static_cast<unsigned char>(w >> 8);
    return true;
}
