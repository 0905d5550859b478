// What a layer's labels need from one pass to the next: the trimmed text and extent of each
// record's label, read once while the attribute table, the label field and the label font stay the
// same, and the pixels of each character of the label font in each text and background colour.
//
// A label whose characters each keep their ink inside their own cell (the advance wide, the font's
// height high) is an opaque rectangle of those cells side by side: it is put together from the kept
// character pixels and copied onto the picture in one block transfer, the same pixels as DrawText
// paints in opaque mode. Other labels (characters whose ink leaves the cell, control characters,
// extents that are not the sum of the advances, pictures that are not 32 bits deep) are drawn by
// DrawText from the kept text.
//
// Used by the drawing pass only (one thread at a time); the layer drops its cache when it unloads.
#pragma once

#include "core/CString.h"
#include "ui/GdiApi.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CBasemapAttrTable;
class CDC;
class CFont;

class CLabelCache
{
public:
    CLabelCache();
    ~CLabelCache();
    CLabelCache(const CLabelCache&) = delete;
    CLabelCache& operator=(const CLabelCache&) = delete;

    // Readies the labels of one layer for a pass on dc: font is the layer's label font, or null for
    // the font selected in dc. Kept texts are dropped when the table says its values changed (or
    // cannot say), or the table, the field or the font differ from the last pass.
    void BeginLayer(CDC* dc, CBasemapAttrTable* table, const CString& field, CFont* font);
    // Draws the label of a record: its left edge at x (or centred on x), its top at y, in the text
    // colour given and the DC's background colour. Labels wholly outside the DC's clip box are left
    // out before their value is read when the position allows it.
    void Draw(CDC* dc, uint32_t record, int x, int y, bool centred, COLORREF text);
    void EndLayer();

private:
    struct Entry
    {
        uint32_t text = 0;   // offset into m_Texts
        uint32_t length = 0; // characters of the trimmed text
        int32_t width = 0;   // text extent
        uint8_t state = 0;   // kUnread, kNone, kCells, kPlain
    };
    enum : uint8_t
    {
        kUnread,
        kNone,
        kCells,
        kPlain
    };
    // The pixels of the characters in one pair of text and background colours.
    struct Ink
    {
        COLORREF text = 0, bk = 0;
        std::vector<int32_t> at; // per slot: offset into pixels, kNotMade, or kSpills
        std::vector<DWORD> pixels;
    };
    static constexpr int32_t kNotMade = -1;
    static constexpr int32_t kSpills = -2;

    void Forget();
    bool ReadEntry(Entry& entry, uint32_t record);
    void MakeEntry(Entry& entry, const wchar_t* text, int length);
    int SlotOf(wchar_t c);
    Ink& InkFor(COLORREF text);
    bool MakeCell(Ink& ink, int slot);
    bool EnsureScratch(int width, int height);
    void DrawPlain(CDC* dc, const Entry& entry, int left, int top, COLORREF text);

    // The kept labels and what they were read from.
    CBasemapAttrTable* m_Table = nullptr;
    CString m_Field;
    uint64_t m_Stamp = 0;
    bool m_Tracked = false; // the table tells when its values change
    std::vector<Entry> m_Entries;
    std::wstring m_Texts;
    std::vector<uint16_t> m_Slots; // the characters' slots, beside m_Texts

    // The font and its characters.
    LOGFONTW m_LogFont{};
    bool m_HaveFont = false;
    HFONT m_Font = nullptr; // for this pass
    int m_Height = 0;
    std::unordered_map<wchar_t, uint16_t> m_SlotOf;
    std::vector<int32_t> m_Advance; // per slot, -1 when not the font's height
    std::vector<wchar_t> m_Chars;   // per slot
    std::vector<Ink> m_Inks;
    size_t m_LastInk = 0;

    // This pass's picture.
    RECT m_Clip{};
    COLORREF m_Bk = 0;
    bool m_Cells = false; // labels may be copied as cells

    // An off-screen 32-bit picture where characters are drawn and labels put together.
    HDC m_Scratch = nullptr;
    HBITMAP m_ScratchBitmap = nullptr;
    HGDIOBJ m_ScratchOld = nullptr;
    HGDIOBJ m_ScratchOldFont = nullptr;
    DWORD* m_ScratchBits = nullptr;
    int m_ScratchWidth = 0, m_ScratchHeight = 0;
    CString m_Value; // reused for reads
};
