/*
 * Reads and writes text lines over CFile, in the encoding that Open settles for as long as the
 * file stays open. Reading goes through one buffer: Fill loads it, ReadString and Read consume it
 * by advancing m_next, and the real file position runs ahead of the one callers see. Writing,
 * seeking and resizing therefore call DropReadAhead first, which puts the file position back to
 * the next unread byte.
 */
#include "geometry/CTextFile.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNAMIC(CTextFile, CFile)

namespace
{
// Bytes read from the file at a time.
constexpr size_t kChunk = 64 * 1024;

const wchar_t* AnsiTable()
{
    // The table is built once, on the first call, and then shared by all objects.
    static const auto table = []
    {
        static wchar_t t[256];
        for (int i = 0; i < 256; ++i)
            t[i] = CodePage::AnsiToWide(static_cast<unsigned char>(i));
        return t;
    }();
    return table;
}
} // namespace

CTextFile::CTextFile(BOOL bUnicode, BOOL /*bReserved*/) : m_bUnicodeFlag(bUnicode) {}

CTextFile::~CTextFile()
{
    if (IsOpen())
        Abort();
}

void CTextFile::SetASCII()
{
    s_unicodeDefault = false;
}
void CTextFile::SetUNICODE()
{
    s_unicodeDefault = true;
}
bool CTextFile::IsUNICODEDefault()
{
    return s_unicodeDefault;
}

void CTextFile::ResetState()
{
    m_bText = false;
    m_encoding = Encoding::Ansi;
    m_bReadError = false;
    m_nLinesRead = 0;
    m_markSize = 0;
    m_next = m_filled = 0;
    m_bufferStart = 0;
    m_bReadAhead = false;
    m_raw.clear();
}

BOOL CTextFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The state is left alone here, because the file already open still needs its encoding and
    // read-ahead.
    if (IsOpen())
        return CFile::Open(lpszFileName, nOpenFlags, pError); // fails as the file class does
    ResetState();
    UINT access = nOpenFlags & 3;
    // A file about to be truncated loses its old content, so its byte-order mark must not decide
    // the encoding.
    bool truncates = (nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate);
    unsigned char start[3] = {};
    UINT startBytes = 0;
    if (!truncates && access == modeWrite)
    {
        // A write-only handle cannot read the byte-order mark: look at the file beforehand.
        CFile probe;
        // When the probe cannot open or read the file, startBytes stays 0 and a file with content
        // is taken as 8-bit text.
        if (probe.Open(lpszFileName, modeRead | shareDenyNone))
        {
            try
            {
                startBytes = probe.Read(start, sizeof start);
            }
            catch (CException* e)
            {
                e->Delete();
            }
            probe.Abort();
        }
    }
    if (!CFile::Open(lpszFileName, nOpenFlags, pError))
        return FALSE;
    m_bText = (nOpenFlags & typeText) != 0;
    ULONGLONG length = 0;
    try
    {
        if (!truncates && access != modeWrite)
        {
            startBytes = CFile::Read(start, sizeof start);
            // Back to the start, so that the first read or write does not begin behind the bytes
            // just examined.
            CFile::Seek(0, begin);
        }
        length = CFile::GetLength();
    }
    catch (CFileException* e)
    {
        // Open reports failure by its result, so the cause is copied to the caller's record and
        // the exception ends here.
        if (pError)
        {
            pError->m_cause = e->m_cause;
            pError->m_lOsError = e->m_lOsError;
        }
        e->Delete();
        CFile::Abort();
        return FALSE;
    }
    if (length == 0)
    {
        // The program-wide default is consulted only here; changing it later does not affect a
        // file already open. m_markSize stays 0 until WriteString really writes a mark.
        m_encoding = (m_bUnicodeFlag || s_unicodeDefault) ? Encoding::Utf16Le : Encoding::Ansi;
    }
    else if (startBytes >= 2 && start[0] == 0xFF && start[1] == 0xFE)
    {
        m_encoding = Encoding::Utf16Le;
        m_markSize = 2;
    }
    else if (startBytes >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
    {
        m_encoding = Encoding::Utf8;
        m_markSize = 3;
    }
    if (m_buffer.size() < kChunk)
        m_buffer.resize(kChunk);
    return TRUE;
}

void CTextFile::Close()
{
    ResetState();
    CFile::Close();
}

void CTextFile::Abort()
{
    ResetState();
    CFile::Abort();
}

bool CTextFile::Fill()
{
    if (!m_bReadAhead)
    {
        // The first fill after an open or a drop starts the buffer at the real file position.
        m_bufferStart = CFile::GetPosition();
        m_next = m_filled = 0;
        m_bReadAhead = true;
    }
    size_t keep = m_filled - m_next;
    if (keep > 0 && m_next > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_next, keep);
    // Moving the start by the consumed bytes keeps Logical() unchanged. With start 0, m_next 65535
    // and m_filled 65536, one byte is kept, the start becomes 65535 and new data goes in from
    // index 1.
    m_bufferStart += m_next;
    m_next = 0;
    m_filled = keep;
    if (m_buffer.size() < keep + kChunk)
        m_buffer.resize(keep + kChunk);
    UINT got = CFile::Read(m_buffer.data() + keep, static_cast<UINT>(kChunk));
    m_filled += got;
    return got > 0;
}

void CTextFile::DropReadAhead()
{
    if (!m_bReadAhead)
        return;
    ULONGLONG logical = Logical();
    // With everything consumed the file already stands at the logical position, so no seek is
    // needed.
    if (m_next != m_filled)
        CFile::Seek(static_cast<LONGLONG>(logical), begin);
    m_bufferStart = logical;
    m_next = m_filled = 0;
    m_bReadAhead = false;
}

void CTextFile::SkipMarkAtStart()
{
    // Only line reading skips the mark; Read at position 0 hands out its bytes.
    if (m_markSize > 0 && GetPosition() < m_markSize)
    {
        DropReadAhead();
        CFile::Seek(m_markSize, begin);
    }
}

BOOL CTextFile::ReadString(CString& line)
{
    if (!IsOpen())
        return FALSE;
    try
    {
        SkipMarkAtStart();
        const size_t unit = m_encoding == Encoding::Utf16Le ? 2 : 1;
        m_raw.clear();
        bool ended = false;
        for (;;)
        {
            // A character may be split between chunks, so its first byte waits in the buffer for
            // the next fill. At the end of the file an odd last byte of UTF-16 is left unread.
            if (m_filled - m_next < unit)
            {
                if (!Fill())
                    break;
                continue;
            }
            const char* data = m_buffer.data() + m_next;
            // Rounds down to whole characters: 5 bytes of UTF-16 give 4.
            size_t avail = (m_filled - m_next) / unit * unit;
            size_t k = 0;
            char term = 0;
            if (unit == 1)
            {
                for (; k < avail; ++k)
                    if (data[k] == '\n' || data[k] == '\r')
                    {
                        term = data[k];
                        break;
                    }
            }
            else
            {
                // Both bytes are compared in steps of two, since 0A can also be the low byte of
                // another character: U+010A is stored as 0A 01 and ends no line.
                for (; k < avail; k += 2)
                    if (data[k + 1] == 0 && (data[k] == '\n' || data[k] == '\r'))
                    {
                        term = data[k];
                        break;
                    }
            }
            m_raw.append(data, k);
            if (term == 0)
            {
                // No line end in this chunk: the bytes are already in m_raw, and the search goes
                // on with the next one.
                m_next += avail;
                continue;
            }
            m_next += k + unit;
            if (term == '\r')
            {
                // CR LF counts as one line end, also when the LF lies in the next chunk.
                if (m_filled - m_next < unit)
                    Fill();
                if (m_filled - m_next >= unit && m_buffer[m_next] == '\n' &&
                    (unit == 1 || m_buffer[m_next + 1] == 0))
                    m_next += unit;
            }
            ended = true;
            break;
        }
        // An empty line has ended set and is returned; no bytes and no line end means the end of
        // the file.
        if (!ended && m_raw.empty())
            return FALSE;
        // Decoding waits until the whole line is collected, so a UTF-8 sequence cut by a chunk
        // border is joined again first.
        std::wstring text;
        switch (m_encoding)
        {
        case Encoding::Ansi:
        {
            const wchar_t* table = AnsiTable();
            text.resize(m_raw.size());
            for (size_t i = 0; i < m_raw.size(); ++i)
                text[i] = table[static_cast<unsigned char>(m_raw[i])];
            break;
        }
        case Encoding::Utf16Le:
            text = CodePage::Utf16LeToWide(m_raw.data(), m_raw.size());
            break;
        case Encoding::Utf8:
            text = CodePage::Utf8ToWide(m_raw);
            break;
        }
        line = CString(std::move(text));
        ++m_nLinesRead;
        return TRUE;
    }
    catch (CException* e)
    {
        e->Delete();
        m_bReadError = true;
        return FALSE;
    }
}

void CTextFile::WriteString(LPCTSTR text)
{
    std::wstring_view in(text ? text : L"");
    std::wstring out;
    out.reserve(in.size() + 2);
    if (m_bText)
    {
        for (size_t i = 0; i < in.size(); ++i)
        {
            // A "\n" that already has its "\r" is left as it is: "a\nb\r\n" becomes "a\r\nb\r\n".
            // The look back stays within this text and does not reach the previous call's.
            if (in[i] == L'\n' && (i == 0 || in[i - 1] != L'\r'))
                out += L'\r';
            out += in[i];
        }
    }
    else
    {
        out.assign(in);
    }
    // An empty text therefore writes a blank line.
    if (m_bLineEnd && (in.empty() || in.back() != L'\n'))
        out += L"\r\n";
    std::string bytes;
    switch (m_encoding)
    {
    case Encoding::Ansi:
        bytes = CodePage::WideToAnsi(out);
        break;
    case Encoding::Utf16Le:
        bytes = CodePage::WideToUtf16Le(out);
        break;
    case Encoding::Utf8:
        bytes = CodePage::WideToUtf8(out);
        break;
    }
    // Must come before the position test and the write: otherwise both would use the end of the
    // read-ahead instead of the next unread byte.
    DropReadAhead();
    if (m_encoding != Encoding::Ansi && CFile::GetPosition() == 0)
    {
        // Text at the start of the file goes behind its byte-order mark.
        bytes.insert(0, m_encoding == Encoding::Utf16Le ? "\xFF\xFE" : "\xEF\xBB\xBF");
        m_markSize = m_encoding == Encoding::Utf16Le ? 2 : 3;
    }
    if (!bytes.empty())
        CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

DWORD CTextFile::GetCurrentPosition() const
{
    if (!IsOpen())
        return 0;
    try
    {
        return static_cast<DWORD>(GetPosition());
    }
    catch (CException* e)
    {
        e->Delete();
        return 0;
    }
}

long CTextFile::SeekToPosition(DWORD position)
{
    if (!IsOpen())
        return 0;
    try
    {
        DropReadAhead();
        // The end itself is accepted; a position beyond it is refused before the seek.
        if (position > CFile::GetLength())
            return 0;
        CFile::Seek(position, begin);
        return 1;
    }
    catch (CException* e)
    {
        e->Delete();
        return 0;
    }
}

UINT CTextFile::Read(void* lpBuf, UINT nCount)
{
    // Small reads (readers that take a file byte by byte) are served from the read-ahead; large
    // ones go to the file directly once the read-ahead is used up.
    char* out = static_cast<char*>(lpBuf);
    UINT total = 0;
    while (total < nCount)
    {
        size_t avail = m_bReadAhead ? m_filled - m_next : 0;
        if (avail == 0)
        {
            // With 1000 bytes buffered, a read of 40000 copies those first; the remaining 39000
            // reach the limit of 32768 and go straight to the caller's memory. The buffer is empty
            // by then, so the drop costs no seek.
            if (nCount - total >= kChunk / 2)
            {
                DropReadAhead();
                return total + CFile::Read(out + total, nCount - total);
            }
            // At the end of the file the loop stops, and the result is less than nCount.
            if (!Fill())
                break;
            continue;
        }
        size_t take = std::min<size_t>(avail, nCount - total);
        std::memcpy(out + total, m_buffer.data() + m_next, take);
        m_next += take;
        total += static_cast<UINT>(take);
    }
    return total;
}

void CTextFile::Write(const void* lpBuf, UINT nCount)
{
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CTextFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // A seek relative to the current position must count from the next unread byte, not from the
    // end of the read-ahead.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CTextFile::GetPosition() const
{
    return m_bReadAhead ? Logical() : CFile::GetPosition();
}

void CTextFile::SetLength(ULONGLONG dwNewLen)
{
    // Buffered bytes must not outlive a cut that removes them from the file.
    DropReadAhead();
    CFile::SetLength(dwNewLen);
}
