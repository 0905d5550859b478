/*
 * Describes a file or folder from its attributes and the spelling of its name, without opening it.
 * SHGetFileInfo first settles whether the path is a folder, then takes the last part and its
 * extension, and derives the icon index and the texts from them. The icons are painted with GDI
 * calls into one image list when SHGFI_SYSICONINDEX is first asked for, and later calls share it.
 * An icon index is a place in that list, so the SystemIcon values and the drawing order in
 * MakeSystemList must agree.
 */
#include "ui/ShellFileInfo.h"

#include "core/FileApi.h"
#include "ui/GdiApi.h"

#include <cwchar>
#include <cwctype>
#include <mutex>
#include <string>

namespace
{
// The images of the system list, in list order.
enum SystemIcon
{
    ICON_FOLDER = 0,
    ICON_DOCUMENT = 1,
    ICON_PICTURE = 2
};

// ImageList_AddMasked makes pixels of exactly this colour transparent, so no icon may use it as
// ink.
const COLORREF kTransparent = RGB(255, 0, 255);

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    RECT r{left, top, right, bottom};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// A filled rectangle with a one-pixel outline (right and bottom exclusive).
void Box(HDC dc, int left, int top, int right, int bottom, COLORREF fill, COLORREF outline)
{
    Fill(dc, left, top, right, bottom, outline);
    Fill(dc, left + 1, top + 1, right - 1, bottom - 1, fill);
}

void DrawFolder(HDC dc)
{
    const COLORREF edge = RGB(150, 110, 0), face = RGB(255, 214, 90);
    Box(dc, 1, 3, 7, 6, face, edge);   // the tab
    Box(dc, 1, 5, 15, 14, face, edge); // the body
    Fill(dc, 2, 6, 14, 7, RGB(255, 236, 160));
}

void DrawPage(HDC dc)
{
    const COLORREF edge = RGB(96, 96, 96);
    Box(dc, 3, 1, 13, 15, RGB(255, 255, 255), edge);
    // The folded corner.
    Fill(dc, 10, 1, 13, 4, kTransparent);
    // The cut above also removed the page's outline, so these two strokes close it along the fold.
    Fill(dc, 10, 1, 11, 4, edge);
    Fill(dc, 10, 3, 13, 4, edge);
}

void DrawDocument(HDC dc)
{
    DrawPage(dc);
    for (int y : {5, 7, 9, 11})
        Fill(dc, 5, y, 11, y + 1, RGB(128, 128, 128));
}

void DrawPicture(HDC dc)
{
    DrawPage(dc);
    Fill(dc, 4, 5, 12, 10, RGB(120, 180, 240)); // sky
    Fill(dc, 4, 10, 12, 14, RGB(60, 150, 60));  // land
    Fill(dc, 9, 6, 11, 8, RGB(255, 220, 0));    // sun
}

HIMAGELIST MakeSystemList()
{
    HIMAGELIST list = ::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 3, 1);
    if (!list)
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    for (void (*draw)(HDC) : {DrawFolder, DrawDocument, DrawPicture})
    {
        HBITMAP bitmap = ::CreateBitmap(16, 16, 1, 32, nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // A bitmap created without bits has undefined content; the key colour has to cover it
        // before drawing, or stray pixels would surround the icon.
        Fill(dc, 0, 0, 16, 16, kTransparent);
        draw(dc);
        ::SelectObject(dc, old);
        ::ImageList_AddMasked(list, bitmap, kTransparent);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(dc);
    return list;
}

HIMAGELIST SystemList()
{
    static std::once_flag once;
    static HIMAGELIST list = nullptr;
    // Runs once even when several threads ask. If creation fails, the null list stays and is not
    // tried again.
    std::call_once(once, [] { list = MakeSystemList(); });
    return list;
}

// The extension of a name (without the dot), or empty.
std::wstring ExtensionOf(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    // A trailing dot counts as no extension: "notes." gives an empty string, "a.tar.gz" gives
    // "gz".
    if (dot == std::wstring::npos || dot + 1 >= name.size())
        return {};
    return name.substr(dot + 1);
}

std::wstring LastPart(const std::wstring& path)
{
    std::wstring p = path;
    // Trailing separators go first, so "\maps\" gives "maps". A lone separator survives the loop
    // and then yields an empty name.
    while (p.size() > 1 && (p.back() == L'\\' || p.back() == L'/'))
        p.pop_back();
    const size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? p : p.substr(slash + 1);
}

bool IsPicture(std::wstring extension)
{
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(c));
    for (const wchar_t* known :
         {L"tif", L"tiff", L"jpg", L"jpeg", L"png", L"bmp", L"gif", L"jp2", L"j2k", L"ecw", L"oif", L"doq"})
        if (extension == known)
            return true;
    return false;
}

void CopyText(WCHAR* out, size_t room, const std::wstring& text)
{
    // wcsncpy writes no terminator when the text fills the space, so the last place is set
    // separately and longer text is cut. room must be at least 1.
    std::wcsncpy(out, text.c_str(), room - 1);
    out[room - 1] = 0;
}
} // namespace

DWORD_PTR SHGetFileInfo(LPCTSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo,
                        UINT uFlags)
{
    if (!pszPath || (psfi && cbFileInfo < sizeof(SHFILEINFO)))
        return 0;
    DWORD attributes = dwFileAttributes;
    if (!(uFlags & SHGFI_USEFILEATTRIBUTES))
    {
        attributes = ::GetFileAttributes(pszPath);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return 0;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::wstring name = LastPart(pszPath);
    // A folder named "scans.tif" has no extension here and keeps the folder icon.
    const std::wstring extension = folder ? std::wstring() : ExtensionOf(name);
    if (psfi)
    {
        *psfi = SHFILEINFO{};
        psfi->iIcon = folder ? ICON_FOLDER : IsPicture(extension) ? ICON_PICTURE : ICON_DOCUMENT;
        if (uFlags & SHGFI_ATTRIBUTES)
            psfi->dwAttributes = attributes;
        if (uFlags & SHGFI_DISPLAYNAME)
            CopyText(psfi->szDisplayName, 260, name);
        if (uFlags & SHGFI_TYPENAME)
        {
            std::wstring type = L"Folder";
            if (!folder)
            {
                std::wstring upper = extension;
                for (wchar_t& c : upper)
                    c = static_cast<wchar_t>(std::towupper(c));
                type = upper.empty() ? L"File" : upper + L" File";
            }
            CopyText(psfi->szTypeName, 80, type);
        }
    }
    if (uFlags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<DWORD_PTR>(SystemList());
    return 1;
}
