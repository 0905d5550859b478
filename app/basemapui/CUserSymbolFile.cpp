#include "basemapui/CUserSymbolFile.h"

#include "basemapui/BasemapUiServices.h"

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
    CWnd* main = AfxGetMainWnd();
    CDC* windowDC = main && main->m_hWnd ? main->GetDC() : nullptr;
    CDC memDC;
    if (!memDC.CreateCompatibleDC(windowDC))
    {
        if (windowDC)
            main->ReleaseDC(windowDC);
        return nullptr;
    }
    CBitmap colour;
    if (!colour.CreateCompatibleBitmap(windowDC ? windowDC : &memDC, 32, 32))
    {
        if (windowDC)
            main->ReleaseDC(windowDC);
        return nullptr;
    }
    // The mask: one bit a pixel, rows of 4 bytes from the top; 1 (white) where transparent.
    unsigned char maskBits[32 * 4] = {};
    CBitmap* old = memDC.SelectObject(&colour);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
        {
            const COLORREF c = Pixel(record, x, y);
            const bool transparent = c == kSymbolTransparent;
            memDC.SetPixel(x, y, transparent ? 0 : (c & 0xFFFFFF));
            if (transparent)
                maskBits[y * 4 + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    memDC.SelectObject(old);
    CBitmap mask;
    mask.CreateBitmap(32, 32, 1, 1, maskBits);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = static_cast<HBITMAP>(mask.GetSafeHandle());
    info.hbmColor = static_cast<HBITMAP>(colour.GetSafeHandle());
    HICON icon = CreateIconIndirect(&info);
    if (windowDC)
        main->ReleaseDC(windowDC);
    return icon;
}

void CUserSymbolFile::LoadSymbols(std::vector<HICON>& symbols)
{
    if (!Load())
        return;
    for (const Record& r : m_Records)
        symbols.push_back(MakeIcon(r));
}
