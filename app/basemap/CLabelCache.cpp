#include "basemap/CLabelCache.h"

#include "basemap/CBasemapAttrTable.h"

#include "ui/Gdi.h"

#include <algorithm>
#include <cstring>

namespace
{
// The label's text format: no prefix characters, not clipped to its rectangle, one line.
constexpr UINT kLabelFormat = 0x928;
// Kept texts are dropped when the pool has grown this far through values that changed.
constexpr size_t kTextLimit = size_t{1} << 24;

// Cell rows are copied in chunks of this many pixels (a fixed size the compiler copies inline): a
// copy may run past the row into the next cell's place, which that cell then overwrites, and into
// slack kept after the kept pixels and the scratch picture's labels.
constexpr int kChunk = 8;

inline void CopyRow(DWORD* to, const DWORD* from, int count)
{
    for (int i = 0; i < count; i += kChunk)
        __builtin_memcpy(to + i, from + i, kChunk * sizeof(DWORD));
}

bool SameFont(const LOGFONTW& a, const LOGFONTW& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

CLabelCache::CLabelCache() = default;

CLabelCache::~CLabelCache()
{
    if (!m_Scratch)
        return;
    ::SelectObject(m_Scratch, m_ScratchOld);
    ::DeleteObject(m_ScratchBitmap);
    ::DeleteDC(m_Scratch);
}

void CLabelCache::Forget()
{
    m_Entries.clear();
    m_Texts.clear();
    m_Slots.clear();
}

void CLabelCache::BeginLayer(CDC* dc, CBasemapAttrTable* table, const CString& field, CFont* font)
{
    const HDC hdc = dc->GetSafeHdc();
    m_Font = font ? static_cast<HFONT>(font->GetSafeHandle()) : nullptr;
    if (!m_Font)
        m_Font = static_cast<HFONT>(::GetCurrentObject(hdc, OBJ_FONT));
    LOGFONTW lf{};
    const bool haveFont = m_Font && ::GetObjectW(m_Font, sizeof lf, &lf) == sizeof lf;
    if (!haveFont || !m_HaveFont || !SameFont(lf, m_LogFont))
    {
        // Extents, character cells and their pixels belong to the font.
        Forget();
        m_SlotOf.clear();
        m_Advance.clear();
        m_Chars.clear();
        m_Inks.clear();
        m_LastInk = 0;
        m_LogFont = lf;
        m_HaveFont = haveFont;
        m_Height = 0;
    }
    uint64_t stamp = 0;
    const bool tracked = table->GetLabelStamp(stamp);
    if (table != m_Table || field != m_Field || !tracked || stamp != m_Stamp || m_Texts.size() > kTextLimit)
    {
        // Untracked tables keep their texts: each label is read again and compared.
        if (tracked || table != m_Table || field != m_Field || m_Texts.size() > kTextLimit)
            Forget();
        m_Table = table;
        m_Field = field;
        m_Stamp = stamp;
    }
    m_Tracked = tracked;
    m_Bk = ::GetBkColor(hdc);
    if (::GetClipBox(hdc, &m_Clip) == 0)
        m_Clip = RECT{0, 0, 0, 0};
    BITMAP picture{};
    const HGDIOBJ bitmap = ::GetCurrentObject(hdc, OBJ_BITMAP);
    m_Cells = m_HaveFont && m_LogFont.lfEscapement == 0 && !m_LogFont.lfUnderline && !m_LogFont.lfStrikeOut &&
              bitmap && ::GetObjectW(bitmap, sizeof picture, &picture) == sizeof picture &&
              picture.bmBitsPixel == 32;
    if (!EnsureScratch(64, 64))
        m_Cells = false;
    if (m_Scratch && m_Font)
    {
        m_ScratchOldFont = ::SelectObject(m_Scratch, m_Font);
        if (m_Height == 0)
        {
            SIZE size{};
            ::GetTextExtentPoint32W(m_Scratch, L"0", 1, &size);
            m_Height = size.cy;
        }
    }
}

void CLabelCache::EndLayer()
{
    if (m_Scratch && m_ScratchOldFont)
        ::SelectObject(m_Scratch, m_ScratchOldFont);
    m_ScratchOldFont = nullptr;
    m_Font = nullptr;
}

bool CLabelCache::EnsureScratch(int width, int height)
{
    if (m_Scratch && width <= m_ScratchWidth && height <= m_ScratchHeight)
        return true;
    width = std::max(width, m_ScratchWidth);
    height = std::max(height, m_ScratchHeight);
    if (width > 8192 || height > 4096)
        return false;
    if (!m_Scratch)
    {
        m_Scratch = ::CreateCompatibleDC(nullptr);
        if (!m_Scratch)
            return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP made = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!made || !bits)
    {
        if (made)
            ::DeleteObject(made);
        return false;
    }
    const HGDIOBJ previous = ::SelectObject(m_Scratch, made);
    if (m_ScratchBitmap)
        ::DeleteObject(m_ScratchBitmap);
    else
        m_ScratchOld = previous;
    m_ScratchBitmap = made;
    m_ScratchBits = static_cast<DWORD*>(bits);
    m_ScratchWidth = width;
    m_ScratchHeight = height;
    return true;
}

int CLabelCache::SlotOf(wchar_t c)
{
    const auto found = m_SlotOf.find(c);
    if (found != m_SlotOf.end())
        return found->second;
    if (m_Advance.size() >= 0xFFFF)
        return -1;
    SIZE size{};
    ::GetTextExtentPoint32W(m_Scratch, &c, 1, &size);
    const int slot = static_cast<int>(m_Advance.size());
    m_Advance.push_back(size.cy == m_Height ? size.cx : -1);
    m_Chars.push_back(c);
    m_SlotOf.emplace(c, static_cast<uint16_t>(slot));
    return slot;
}

bool CLabelCache::ReadEntry(Entry& entry, uint32_t record)
{
    if (!m_Table->ReadLabelValue(m_Value, record, m_Field))
    {
        entry.state = kNone;
        return false;
    }
    m_Value.TrimRight();
    const int length = m_Value.GetLength();
    if (length == 0)
    {
        entry.state = kNone;
        return false;
    }
    const wchar_t* text = m_Value.GetString();
    if (entry.state == kCells || entry.state == kPlain)
        if (entry.length == static_cast<uint32_t>(length) &&
            std::wmemcmp(m_Texts.data() + entry.text, text, static_cast<size_t>(length)) == 0)
            return true;
    MakeEntry(entry, text, length);
    return true;
}

void CLabelCache::MakeEntry(Entry& entry, const wchar_t* text, int length)
{
    entry.text = static_cast<uint32_t>(m_Texts.size());
    entry.length = static_cast<uint32_t>(length);
    m_Texts.append(text, static_cast<size_t>(length));
    SIZE size{};
    ::GetTextExtentPoint32W(m_Scratch, text, length, &size);
    entry.width = size.cx;
    // Cells side by side when every character is drawn in a cell of its own advance and the text's
    // extent is their sum.
    bool cells = m_Cells && size.cy == m_Height;
    int64_t sum = 0;
    for (int i = 0; i < length && cells; ++i)
    {
        const wchar_t c = text[i];
        const int slot = c >= 0x20 && (c < 0xD800 || c > 0xDFFF) ? SlotOf(c) : -1;
        if (slot < 0 || m_Advance[static_cast<size_t>(slot)] < 0)
            cells = false;
        else
            sum += m_Advance[static_cast<size_t>(slot)];
    }
    cells = cells && sum == size.cx;
    if (cells)
    {
        // The slots sit beside the text, at the same offsets.
        m_Slots.resize(m_Texts.size());
        for (int i = 0; i < length; ++i)
            m_Slots[entry.text + static_cast<uint32_t>(i)] =
                static_cast<uint16_t>(m_SlotOf.find(text[i])->second);
    }
    entry.state = cells ? kCells : kPlain;
}

CLabelCache::Ink& CLabelCache::InkFor(COLORREF text)
{
    if (m_LastInk < m_Inks.size() && m_Inks[m_LastInk].text == text && m_Inks[m_LastInk].bk == m_Bk)
        return m_Inks[m_LastInk];
    for (size_t i = 0; i < m_Inks.size(); ++i)
        if (m_Inks[i].text == text && m_Inks[i].bk == m_Bk)
        {
            m_LastInk = i;
            return m_Inks[i];
        }
    m_Inks.push_back(Ink{text, m_Bk, {}, {}});
    m_LastInk = m_Inks.size() - 1;
    return m_Inks.back();
}

// Draws the character alone, opaque, into the scratch picture with a margin of the font's height
// around its cell, on a colour that is not the text's: its ink must stay inside the cell, whose
// pixels are kept.
bool CLabelCache::MakeCell(Ink& ink, int slot)
{
    if (ink.at.size() <= static_cast<size_t>(slot))
        ink.at.resize(m_Advance.size(), kNotMade);
    int32_t& at = ink.at[static_cast<size_t>(slot)];
    if (at != kNotMade)
        return at != kSpills;
    at = kSpills;
    const int advance = m_Advance[static_cast<size_t>(slot)];
    const int pad = m_Height + 2;
    const int w = advance + 2 * pad, h = m_Height + 2 * pad;
    if (!EnsureScratch(w, h))
        return false;
    const wchar_t c = m_Chars[static_cast<size_t>(slot)];
    const RECT all{0, 0, w, h};
    const COLORREF around = ink.text ^ 0x00FFFFFFu;
    const COLORREF oldBk = ::SetBkColor(m_Scratch, around);
    ::ExtTextOutW(m_Scratch, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    const DWORD aroundPixel = m_ScratchBits[0];
    ::SetBkColor(m_Scratch, ink.bk);
    ::SetTextColor(m_Scratch, ink.text);
    ::SetBkMode(m_Scratch, OPAQUE);
    RECT cell{pad, pad, pad + advance, pad + m_Height};
    ::DrawTextW(m_Scratch, &c, 1, &cell, kLabelFormat);
    ::SetBkColor(m_Scratch, oldBk);
    const size_t stride = static_cast<size_t>(m_ScratchWidth);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const bool inside = x >= pad && x < pad + advance && y >= pad && y < pad + m_Height;
            if (!inside &&
                m_ScratchBits[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] != aroundPixel)
                return false;
        }
    at = static_cast<int32_t>(ink.pixels.size());
    for (int y = 0; y < m_Height; ++y)
    {
        const DWORD* row = m_ScratchBits + static_cast<size_t>(y + pad) * stride + static_cast<size_t>(pad);
        ink.pixels.insert(ink.pixels.end(), row, row + advance);
    }
    // Slack for the copies of whole chunks past the last row.
    ink.pixels.resize(ink.pixels.size() + kChunk);
    return true;
}

void CLabelCache::DrawPlain(CDC* dc, const Entry& entry, int left, int top, COLORREF text)
{
    // As DrawText draws a label: the label font, the text colour, opaque, the text's extent.
    const HDC hdc = dc->GetSafeHdc();
    const HGDIOBJ oldFont = ::SelectObject(hdc, m_Font);
    const COLORREF oldText = ::SetTextColor(hdc, text);
    const int oldMode = ::SetBkMode(hdc, OPAQUE);
    RECT r{left, top, left + entry.width, top + m_Height};
    ::DrawTextW(hdc, m_Texts.data() + entry.text, static_cast<int>(entry.length), &r, kLabelFormat);
    ::SetBkMode(hdc, oldMode);
    ::SetTextColor(hdc, oldText);
    ::SelectObject(hdc, oldFont);
}

void CLabelCache::Draw(CDC* dc, uint32_t record, int x, int y, bool centred, COLORREF text)
{
    if (record == 0 || !m_Font || !m_Scratch)
        return;
    // Ink may reach an em beyond the text's cell where a character's does not stay inside its own.
    const int reach = m_Height + 1;
    if (y - reach >= m_Clip.bottom || y + m_Height + reach <= m_Clip.top ||
        (!centred && x - reach >= m_Clip.right))
        return;
    if (m_Entries.size() < record)
        m_Entries.resize(record);
    Entry& entry = m_Entries[record - 1];
    if ((entry.state == kUnread || !m_Tracked) && !ReadEntry(entry, record))
        return;
    if (entry.state == kNone)
        return;
    const int left = centred ? x - entry.width / 2 : x;
    const int right = left + entry.width, bottom = y + m_Height;
    const int margin = entry.state == kCells ? 0 : reach;
    if (left - margin >= m_Clip.right || right + margin <= m_Clip.left || y - margin >= m_Clip.bottom ||
        bottom + margin <= m_Clip.top)
        return;
    if (entry.state == kCells && EnsureScratch(entry.width + kChunk, m_Height))
    {
        Ink& ink = InkFor(text);
        const uint16_t* slots = m_Slots.data() + entry.text;
        bool made = true;
        for (uint32_t i = 0; i < entry.length && made; ++i)
            made = (slots[i] < ink.at.size() && ink.at[slots[i]] >= 0) || MakeCell(ink, slots[i]);
        if (made)
        {
            // The cells side by side in the scratch picture, then one copy onto the picture.
            const size_t stride = static_cast<size_t>(m_ScratchWidth);
            int at = 0;
            for (uint32_t i = 0; i < entry.length; ++i)
            {
                const int advance = m_Advance[slots[i]];
                const DWORD* cell = ink.pixels.data() + ink.at[slots[i]];
                DWORD* to = m_ScratchBits + at;
                for (int row = 0; row < m_Height; ++row)
                    CopyRow(to + static_cast<size_t>(row) * stride, cell + static_cast<size_t>(row) * advance,
                            advance);
                at += advance;
            }
            ::BitBlt(dc->GetSafeHdc(), left, y, entry.width, m_Height, m_Scratch, 0, 0, SRCCOPY);
            return;
        }
    }
    DrawPlain(dc, entry, left, y, text);
}
