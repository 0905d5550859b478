// Helpers of the drawing tests: a memory DC on a white 32-bit top-down DIB section, and pictures
// of its pixels as text rows so that expected drawings can be written down by hand.
#pragma once

#include "TestPaths.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

// The colours the drawing tests paint and look for.
inline const COLORREF kWhite = RGB(255, 255, 255);
inline const COLORREF kBlack = RGB(0, 0, 0);
inline const COLORREF kRed = RGB(255, 0, 0);

class Canvas
{
public:
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = width;
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap.Attach(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<DWORD*>(bits);
        dc.CreateCompatibleDC(nullptr);
        m_old = dc.SelectObject(&m_bitmap);
        Clear(RGB(255, 255, 255));
    }
    ~Canvas() { dc.SelectObject(m_old); }

    void Clear(COLORREF c)
    {
        for (int i = 0; i < m_width * m_height; ++i)
            m_bits[i] = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    // The pixel as a COLORREF, read straight from the bits (independent of GetPixel).
    COLORREF At(int x, int y) const
    {
        const DWORD p = m_bits[y * m_width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Rows of the area as characters: '.' white, '#' black, legend entries, '?' anything else.
    std::string Picture(int x0, int y0, int x1, int y1, const std::map<COLORREF, char>& legend = {}) const
    {
        std::string s;
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                const COLORREF c = At(x, y);
                auto it = legend.find(c);
                s += it != legend.end()        ? it->second
                     : c == RGB(255, 255, 255) ? '.'
                     : c == RGB(0, 0, 0)       ? '#'
                                               : '?';
            }
            s += '\n';
        }
        return s;
    }
    // The smallest rectangle holding every pixel that is not `background`; empty when none.
    CRect InkBox(COLORREF background = RGB(255, 255, 255)) const
    {
        CRect box(m_width, m_height, 0, 0);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (At(x, y) != background)
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.left < box.right ? box : CRect();
    }
    std::vector<DWORD> Snapshot() const { return std::vector<DWORD>(m_bits, m_bits + m_width * m_height); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    CDC dc;

private:
    int m_width, m_height;
    CBitmap m_bitmap;
    DWORD* m_bits = nullptr;
    CBitmap* m_old = nullptr;
};

// Joins picture rows written one per string.
inline std::string Rows(std::initializer_list<const char*> rows)
{
    std::string s;
    for (const char* r : rows)
        s += std::string(r) + "\n";
    return s;
}

inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

// A file in the snapshot folder for people to look at (the build's snapshots folder when the
// build names one, else /tmp).
inline std::string SnapshotFile(const char* name)
{
#ifdef ORVA_SNAPSHOT_DIR
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return std::string(ORVA_SNAPSHOT_DIR) + "/" + name;
#else
    return std::string("/tmp/") + name;
#endif
}
