#include "basemapui/CUserSymbolFile.h"

#include "basemapui/BasemapUiServices.h"
#include "basemapui/LayerIcons.h"

#include "core/FileApi.h"
#include "ui/Gdi.h"
#include "ui/GdiApi.h"
#include "ui/WinApp.h"

#include <cstring>

CString UserSymbolFilePath()
{
    return BasemapUiServices().GetProgramFolder() + L"usersymbols.dat";
}

CUserSymbolFile::~CUserSymbolFile()
{
    if (m_hFile)
        CloseHandle(m_hFile);
}

CUserSymbolFile::Record CUserSymbolFile::EmptyRecord()
{
    Record r;
    r.fill(kSymbolTransparent);
    return r;
}

void CUserSymbolFile::ReadRecords(const unsigned char* data, size_t size)
{
    m_Records.clear();
    for (size_t at = 0; at + kSymbolRecordBytes <= size && m_Records.size() < kMaxUserSymbols;
         at += kSymbolRecordBytes)
    {
        Record r = EmptyRecord();
        for (size_t i = 0; i < r.size(); ++i)
        {
            const unsigned char* p = data + at + 4 * i;
            r[i] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        }
        m_Records.push_back(r);
    }
}

bool CUserSymbolFile::Load()
{
    if (m_hFile)
        return true;
    if (m_strPath.IsEmpty())
        m_strPath = UserSymbolFilePath();
    HANDLE file = CreateFileW(m_strPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE || !file)
        return false;
    m_hFile = file;
    m_Records.clear();
    std::vector<unsigned char> block(kSymbolRecordBytes);
    while (m_Records.size() < kMaxUserSymbols)
    {
        DWORD got = 0;
        if (!ReadFile(m_hFile, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) ||
            got < kSymbolRecordBytes)
            break;
        CUserSymbolFile one;
        one.ReadRecords(block.data(), got);
        m_Records.push_back(one.m_Records.front());
    }
    return true;
}

HICON CUserSymbolFile::MakeIcon(const Record& record)
{
    // The main window's context, or the screen's while there is no main window yet (start-up
    // loads the symbols before the frame exists): a bitmap compatible with a memory context alone
    // would be monochrome.
    CWnd* main = AfxGetMainWnd();
    const HWND hwnd = main && main->m_hWnd ? main->m_hWnd : nullptr;
    const HDC window = ::GetDC(hwnd);
    CDC* windowDC = window ? CDC::FromHandle(window) : nullptr;
    CDC memDC;
    CBitmap colour;
    if (!windowDC || !memDC.CreateCompatibleDC(windowDC) || !colour.CreateCompatibleBitmap(windowDC, 32, 32))
    {
        if (window)
            ::ReleaseDC(hwnd, window);
        return nullptr;
    }
    CBitmap* old = memDC.SelectObject(&colour);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
        {
            const COLORREF c = Pixel(record, x, y);
            COLORREF shown = c & 0xFFFFFF;
            // Only the exact value is transparent: an opaque pixel whose colour bits equal it (its
            // high byte set) is drawn one step of blue away, so that the mask keeps it.
            if (c != kSymbolTransparent && shown == kSymbolTransparent)
                shown ^= 0x010000;
            memDC.SetPixel(x, y, shown);
        }
    HICON icon = MakeMaskedIcon(memDC, colour, old, 32, kSymbolTransparent);
    ::ReleaseDC(hwnd, window);
    return icon;
}

void CUserSymbolFile::LoadSymbols(std::vector<HICON>& symbols)
{
    if (!Load())
        return;
    for (const Record& r : m_Records)
        symbols.push_back(MakeIcon(r));
}
