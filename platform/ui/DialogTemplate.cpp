/*
 * Keeps dialog templates in a process-wide table by id, and turns a binary template in memory into
 * the same DialogTemplate form. Parsing walks the bytes once, front to back, through a
 * bounds-checked cursor, so the order of the reads is the layout of the format. The parser does
 * not register its result; that is a separate call. Positions and sizes stay in the template's own
 * units until DialogUnitsToPixels converts them, using base units worked out from the font size.
 */
#include "ui/DialogTemplate.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
struct TemplateRegistry
{
    std::mutex lock;
    std::map<UINT, std::unique_ptr<DialogTemplate>> templates;
};

TemplateRegistry& Registry()
{
    // Built on the first call, so templates can be registered from static initialisers in other
    // source files.
    static TemplateRegistry registry;
    return registry;
}

int Scale(int units, int base, int divisor)
{
    // Rounded to the nearest pixel, halves away from zero.
    long long v = static_cast<long long>(units) * base;
    // C++ division truncates towards zero, so negatives are rounded by magnitude: -3 units at base
    // 6, divisor 4 give -18, then (18 + 2) / 4 = 5, hence -5.
    return static_cast<int>(v >= 0 ? (v + divisor / 2) / divisor : -((-v + divisor / 2) / divisor));
}
// Reads 16-bit little-endian units from a byte range, never past its end.
class Reader
{
public:
    Reader(const unsigned char* p, size_t n) : m_p(p), m_n(n) {}
    bool Word(WORD& w)
    {
        if (m_at + 2 > m_n)
            return false;
        w = static_cast<WORD>(m_p[m_at] | (m_p[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool DWord(DWORD& d)
    {
        WORD lo = 0, hi = 0;
        if (!Word(lo) || !Word(hi))
            return false;
        d = static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16);
        return true;
    }
    bool Short(int& v)
    {
        WORD w = 0;
        if (!Word(w))
            return false;
        // The cast through short restores the sign: 0xFFFF becomes -1, not 65535.
        v = static_cast<short>(w);
        return true;
    }
    // A zero-terminated string of 16-bit units (surrogate pairs joined).
    bool String(std::wstring& s)
    {
        s.clear();
        for (;;)
        {
            WORD w = 0;
            if (!Word(w))
                return false;
            if (w == 0)
                return true;
            // The second half is only peeked at, so an unpaired high surrogate is kept as it is
            // and the next unit is read normally. D83D DE00 joins to 0x1F600, which needs a 32-bit
            // wchar_t.
            if (w >= 0xD800 && w < 0xDC00 && m_at + 2 <= m_n)
            {
                WORD lo = static_cast<WORD>(m_p[m_at] | (m_p[m_at + 1] << 8));
                if (lo >= 0xDC00 && lo < 0xE000)
                {
                    m_at += 2;
                    s.push_back(static_cast<wchar_t>(0x10000 + ((w - 0xD800) << 10) + (lo - 0xDC00)));
                    continue;
                }
            }
            s.push_back(static_cast<wchar_t>(w));
        }
    }
    // A name field: 0 (none), 0xFFFF and a number, or a string.
    bool Name(std::wstring& s, int& number)
    {
        // number stays -1 unless the field holds a number, which lets callers tell that case from
        // a string or an empty field.
        number = -1;
        s.clear();
        if (m_at + 2 > m_n)
            return false;
        WORD first = static_cast<WORD>(m_p[m_at] | (m_p[m_at + 1] << 8));
        if (first == 0)
        {
            m_at += 2;
            return true;
        }
        if (first == 0xFFFF)
        {
            m_at += 2;
            WORD w = 0;
            if (!Word(w))
                return false;
            number = w;
            return true;
        }
        return String(s);
    }
    bool Skip(size_t bytes)
    {
        // m_at never exceeds m_n, so this subtraction cannot wrap, whereas adding a large count to
        // m_at could.
        if (bytes > m_n - m_at)
            return false;
        m_at += bytes;
        return true;
    }
    // Aligns the offset from the start of the data, not the memory address: offset 18 skips 2
    // bytes, offset 20 none.
    bool AlignDWord() { return Skip((4 - (m_at % 4)) % 4); }

private:
    const unsigned char* m_p;
    size_t m_n;
    size_t m_at = 0;
};

LPCWSTR PredefinedClass(int atom)
{
    switch (atom)
    {
    case 0x0080:
        return WC_BUTTON;
    case 0x0081:
        return WC_EDIT;
    case 0x0082:
        return WC_STATIC;
    case 0x0083:
        return WC_LISTBOX;
    case 0x0084:
        return WC_SCROLLBAR;
    case 0x0085:
        return WC_COMBOBOX;
    default:
        return nullptr;
    }
}
} // namespace

// Fills a local template and moves it to out only at the end, so out is untouched on failure.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out)
{
    if (!data)
        return false;
    Reader r(static_cast<const unsigned char*>(data), size);
    DialogTemplate t;
    DWORD style = 0, ex = 0;
    WORD count = 0;
    if (!r.DWord(style) || !r.DWord(ex))
        return false;
    if ((style & 0xFFFF) == 1 && (style >> 16) == 0xFFFF)
        return false; // the extended form is not used by the program
    if (!r.Word(count) || !r.Short(t.x) || !r.Short(t.y) || !r.Short(t.cx) || !r.Short(t.cy))
        return false;
    t.style = style;
    t.exStyle = ex;
    std::wstring menu, cls;
    int menuId = -1, clsId = -1;
    if (!r.Name(menu, menuId) || !r.Name(cls, clsId) || !r.String(t.caption))
        return false;
    if (style & DS_SETFONT)
    {
        WORD points = 0;
        if (!r.Word(points) || !r.String(t.fontName))
            return false;
        t.fontPointSize = points;
    }
    for (WORD i = 0; i < count; ++i)
    {
        DialogItemTemplate item;
        WORD id = 0, extra = 0;
        std::wstring itemClass;
        int atom = -1, titleId = -1;
        if (!r.AlignDWord() || !r.DWord(item.style) || !r.DWord(item.exStyle) || !r.Short(item.x) ||
            !r.Short(item.y) || !r.Short(item.cx) || !r.Short(item.cy) || !r.Word(id) ||
            !r.Name(itemClass, atom) || !r.Name(item.caption, titleId) || !r.Word(extra) || !r.Skip(extra))
            return false;
        // Only 0xFFFF becomes -1; other ids stay unsigned, so 40000 is not turned negative.
        item.id = static_cast<short>(id) == -1 ? -1 : static_cast<int>(id);
        if (atom >= 0)
        {
            LPCWSTR name = PredefinedClass(atom);
            if (!name)
                return false;
            itemClass = name;
        }
        if (itemClass.empty())
            return false;
        item.className = itemClass;
        t.items.push_back(std::move(item));
    }
    out = std::move(t);
    return true;
}

void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.templates[id] = std::make_unique<DialogTemplate>(dialog);
}

bool UnregisterDialogTemplate(UINT id)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.templates.erase(id) != 0;
}

// The lock covers only the lookup. The returned pointer stays owned by the registry and dangles
// once the id is registered again or unregistered.
const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.templates.find(id);
    return it == r.templates.end() ? nullptr : it->second.get();
}

SIZE DialogBaseUnits(int fontPointSize)
{
    if (fontPointSize <= 0)
        fontPointSize = 8;
    // Scaled from 6 by 13 at 8 points: 9 points give 7 by 15.
    return SIZE{Scale(6, fontPointSize, 8), Scale(13, fontPointSize, 8)};
}

RECT DialogUnitsToPixels(const DialogTemplate& dialog, int x, int y, int cx, int cy)
{
    if (dialog.pixelUnits)
        return RECT{x, y, x + cx, y + cy};
    SIZE base = DialogBaseUnits(dialog.fontPointSize);
    // Edges are scaled rather than sizes, so controls that touch in dialog units still touch in
    // pixels. With base 6, x = 1 and cx = 1 give edges 2 and 3.
    int left = Scale(x, base.cx, 4);
    int top = Scale(y, base.cy, 8);
    int right = Scale(x + cx, base.cx, 4);
    int bottom = Scale(y + cy, base.cy, 8);
    return RECT{left, top, right, bottom};
}
