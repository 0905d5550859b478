// CSampleField: the paged grid of the reprojection and its "Cancel" button.
#include "imaging/CSampleField.h"
#include "imaging/CImage.h"

#include "core/FileApi.h"
#include "core/Heap.h"
#include "core/Messages.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr std::uint32_t kMB = 1024 * 1024;
constexpr UINT kButtonId = 49999;
} // namespace

CSampleField::~CSampleField()
{
    CloseCache();
    m_pPage.reset();
    if (m_Progress.GetSafeHwnd())
        m_Progress.DestroyWindow();
}

// Builds a path in the program's own folder, so all fields of one program share the same cache
// file.
CString CSampleField::CachePath()
{
    wchar_t module[MAX_PATH] = {0};
    const DWORD n = GetModuleFileName(nullptr, module, MAX_PATH);
    CString folder(module, static_cast<int>(n));
    const int slash = std::max(folder.ReverseFind(L'\\'), folder.ReverseFind(L'/'));
    folder = slash >= 0 ? folder.Left(slash) : CString();
    return folder + L"\\imageCash.bin";
}

bool CSampleField::Start(CImage& source)
{
    source.GetScale();
    // The grid takes the source's size; Fill, SetSample and ReadSamples depend on these two
    // values, so Start comes before them.
    m_nRows = static_cast<std::uint32_t>(source.GetNumRows());
    m_nColumns = static_cast<std::uint32_t>(source.GetNumColumns());
    // Messages already waiting are handled first, so the window is drawn before the long work.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    CWnd* main = AfxGetMainWnd();
    // Without a main window there is no button; the field still works, and Progress then never
    // reports a cancel.
    if (main && main->GetSafeHwnd())
    {
        CRect frame;
        main->GetWindowRect(&frame);
        const int cx = 220, cy = 50;
        const int x = frame.left + (frame.Width() - cx) / 2, y = frame.top + (frame.Height() - cy) / 2;
        CRect place(x, y, x + cx, y + cy);
        // A child window is placed in its parent's client coordinates, while the centring above
        // was done in screen coordinates.
        main->ScreenToClient(&place);
        if (m_Progress.Create(L"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, place, main, kButtonId))
        {
            m_Progress.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            main->UpdateWindow();
        }
    }
    CString text;
    text.Format(L"Loading: %s", static_cast<LPCWSTR>(source.GetFileName()));
    Progress(text, 0);
    return true;
}

CString CSampleField::GetButtonText() const
{
    CString text;
    if (m_Progress.GetSafeHwnd())
        m_Progress.GetWindowText(text);
    return text;
}

// Returns false when the user has tapped the button, which asks the caller to stop. An empty text
// leaves the caption alone but still looks for a tap.
bool CSampleField::Progress(const CString& text, int percent)
{
    if (m_Progress.GetSafeHwnd() && !text.IsEmpty())
    {
        CString caption;
        caption.Format(L"%s (%d%%)", static_cast<LPCWSTR>(text), percent);
        m_Progress.SetWindowText(caption);
        m_Progress.BringWindowToTop();
        m_Progress.UpdateWindow();
    }
    // The first stylus tap waiting for the program: on the button it cancels.
    MSG msg;
    // Takes at most one message per call, from any window of this thread. A tap outside the button
    // is removed too and has no effect.
    if (PeekMessage(&msg, nullptr, WM_LBUTTONDOWN, WM_LBUTTONUP, PM_REMOVE) && m_Progress.GetSafeHwnd())
    {
        // The tap's screen position: its client point in the window that got it.
        POINT at{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        if (msg.hwnd)
            ::ClientToScreen(msg.hwnd, &at);
        CRect button;
        m_Progress.GetWindowRect(&button);
        if (button.PtInRect(at))
            return false;
    }
    return true;
}

bool CSampleField::OpenCache()
{
    // modeCreate empties an existing file, so opening again while the cache is in use would lose
    // the samples written so far.
    if (m_bCacheOpen)
        return true;
    m_bCacheOpen =
        m_Cache.Open(CachePath(), CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary) !=
        FALSE;
    return m_bCacheOpen;
}

// Does not write the page back; samples still held only in memory are dropped unless WriteBack ran
// before.
void CSampleField::CloseCache()
{
    if (m_bCacheOpen)
    {
        try
        {
            m_Cache.Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
    }
    m_bCacheOpen = false;
}

// Gives the file its full size in one background colour. This must come before SetSample when a
// page is used, because LoadPage can only bring in bytes that the file already has.
bool CSampleField::Fill(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (!OpenCache())
        return false;
    std::uint8_t block[512];
    for (int i = 0; i < 512; ++i)
        block[i] = i % 3 == 0 ? red : i % 3 == 1 ? green : blue;
    try
    {
        m_Cache.SeekToBegin();
        std::uint64_t left = RowBytes() * m_nRows;
        // 510 bytes are 170 samples, so each write starts again on a red byte; writing all 512
        // would shift the colours. A grid of 1200 bytes goes out as 510, 510 and 180.
        const std::uint32_t whole = 510; // a whole number of samples per write
        while (left > 0)
        {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, whole));
            m_Cache.Write(block, n);
            left -= n;
        }
        m_Cache.SetLength(RowBytes() * m_nRows);
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    // Marks the page as not loaded, so that WriteBack only flushes and does not put old samples
    // over the fresh fill.
    m_nPageFirstRow = 0xFFFFFFFFu;
    return WriteBack();
}

// Picks the page size once, from the smaller of free memory and twice the grid plus a row,
// stepping down to 1, 2, 4 or 8 MB. A grid of 1000 x 800 has 3000-byte rows and needs 4,806,000
// bytes; with 32 MB free it gets a 4 MB page, which holds the whole grid. A size of 0 means no
// page, and SetSample then writes each sample directly to the file.
bool CSampleField::ChoosePage()
{
    m_bPageChosen = true;
    std::uint64_t available = s_nTestAvailable;
    if (available == 0)
    {
        MEMORYSTATUS status{};
        GlobalMemoryStatus(&status);
        available = std::min(status.dwAvailPhys, status.dwAvailVirtual);
    }
    const std::uint64_t needed = RowBytes() * (m_nRows + 1ull) * 2;
    const std::uint64_t size = std::min(needed, available);
    std::uint64_t page = 0;
    // When memory is above 1 MB, the need itself is the small value, so it is taken whole: 320 x
    // 240 gives 462,720 bytes.
    if (size < kMB)
        page = available <= kMB ? 0 : needed;
    else if (size < 2ull * kMB)
        page = kMB;
    else if (size < 4ull * kMB)
        page = 2ull * kMB;
    else if (size < 8ull * kMB)
        page = 4ull * kMB;
    else
        page = 8ull * kMB;
    // A page must hold at least one whole row to be of use.
    if (page < RowBytes())
        page = 0;
    if (page > 0)
        m_pPage.reset(new (std::nothrow) std::uint8_t[page]);
    // A failed allocation is no error; it falls back to direct writes.
    m_nPageSize = m_pPage ? static_cast<std::uint32_t>(page) : 0;
    return true;
}

bool CSampleField::LoadPage(std::uint32_t firstRow)
{
    m_nPageFirstRow = firstRow;
    try
    {
        m_Cache.Seek(static_cast<LONGLONG>(firstRow * RowBytes()), CFile::begin);
        // Near the end of the file fewer bytes arrive than the page holds. m_nPageValid keeps the
        // real count, which bounds both SetSample and WriteBack.
        m_nPageValid = m_Cache.Read(m_pPage.get(), m_nPageSize);
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_nPageValid = 0;
        return false;
    }
    return true;
}

// Stores one sample in the page, moving the page when the sample lies outside it. The change
// reaches the file when the page moves or WriteBack is called.
bool CSampleField::SetSample(std::uint32_t row, std::uint32_t column, const std::uint8_t* rgb)
{
    if (row >= m_nRows || column >= m_nColumns || !OpenCache())
        return false;
    if (!m_bPageChosen)
        ChoosePage();
    const std::uint64_t at = (static_cast<std::uint64_t>(row) * m_nColumns + column) * 3;
    if (m_nPageSize == 0)
    {
        try
        {
            m_Cache.Seek(static_cast<LONGLONG>(at), CFile::begin);
            m_Cache.Write(rgb, 3);
        }
        catch (CFileException* e)
        {
            e->Delete();
            return false;
        }
        return true;
    }
    if (m_nPageFirstRow == 0xFFFFFFFFu)
        LoadPage(row);
    else
    {
        const std::uint64_t start = static_cast<std::uint64_t>(m_nPageFirstRow) * RowBytes();
        if (row < m_nPageFirstRow || at + 3 > start + m_nPageValid)
        {
            // The old page must be saved before LoadPage overwrites the buffer.
            WriteBack();
            // Centres the new page on the row, so that steps up or down stay inside it. A 1 MB
            // page with 3000-byte rows holds 349 rows; half is 174, so row 1000 loads from row
            // 826, and row 100 from row 0.
            const std::int64_t half = static_cast<std::int64_t>(m_nPageSize / RowBytes()) / 2;
            LoadPage(static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t(row) - half, 0)));
        }
    }
    const std::uint64_t offset = at - static_cast<std::uint64_t>(m_nPageFirstRow) * RowBytes();
    // Catches a page that came in short or failed to load, where the sample has no place in the
    // buffer.
    if (offset + 3 > m_nPageValid)
        return false;
    std::memcpy(m_pPage.get() + offset, rgb, 3);
    return true;
}

// Writes only the valid bytes, so the file does not grow past what was loaded. The page stays in
// memory and can take further samples.
bool CSampleField::WriteBack()
{
    if (!m_bCacheOpen)
        return false;
    try
    {
        if (m_pPage && m_nPageFirstRow != 0xFFFFFFFFu && m_nPageValid > 0)
        {
            m_Cache.Seek(static_cast<LONGLONG>(m_nPageFirstRow * RowBytes()), CFile::begin);
            m_Cache.Write(m_pPage.get(), m_nPageValid);
        }
        m_Cache.Flush();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

// Reads from the file and not from the page, so WriteBack has to run after the last SetSample for
// its samples to show here. The buffer needs three bytes per sample.
bool CSampleField::ReadSamples(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
{
    if (!m_bCacheOpen || row >= m_nRows || static_cast<std::uint64_t>(firstColumn) + count > m_nColumns)
        return false;
    try
    {
        m_Cache.Seek(static_cast<LONGLONG>((static_cast<std::uint64_t>(row) * m_nColumns + firstColumn) * 3),
                     CFile::begin);
        return m_Cache.Read(buffer, count * 3) == count * 3;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}
