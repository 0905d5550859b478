/*
 * Turns a byte file into lines of text and back, in the system code page or as UTF-16 with a
 * byte-order mark. Open settles which of the two applies, and reads and writes then follow that
 * choice. Reading decodes a chunk at a time into a buffer from which lines are cut, so the
 * underlying file position runs ahead of what the caller has received. Writing bypasses this
 * buffer and goes to the underlying position. A caller that mixes both has to allow for the text
 * read ahead.
 */
#include "basic/CTextFile.h"

#include "core/CodePage.h"

#include <atomic>
#include <vector>

namespace
{
std::atomic<int> g_nTextDefault{0};
}

int CTextFile::GetTextDefault()
{
    return g_nTextDefault.load();
}

void CTextFile::SetTextDefault(int nDefault)
{
    g_nTextDefault = nDefault;
}

CTextFile::CTextFile(bool bUnicode) : m_bUnicode(bUnicode) {}

// The encoding given to the constructor holds for files created here. For an existing file with at
// least two bytes, the first two decide instead.
BOOL CTextFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Text read ahead from a file opened earlier with this object must not come out as lines of
    // the new one.
    m_strBuffer.Empty();
    // typeText is masked out because line ends are handled here, in ReadString and WriteLine, on
    // the raw bytes.
    if (!CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText), pError))
        return FALSE;
    try
    {
        if (!(nOpenFlags & modeCreate))
        {
            SeekToBegin();
            BYTE bom[2];
            UINT got = CFile::Read(bom, 2);
            if (got == 0)
            {
                // An empty file holds no text in either form: while the default is ASCII it is
                // an ASCII file; otherwise a UTF-16 file, given its mark when it is written to.
                if (GetTextDefault() == 0)
                    m_bUnicode = false;
                else if (m_bUnicode && (nOpenFlags & (modeWrite | modeReadWrite)))
                {
                    const BYTE mark[2] = {0xFF, 0xFE};
                    CFile::Write(mark, 2);
                }
            }
            else if (got == 2)
            {
                if (bom[0] == 0xFF && bom[1] == 0xFE)
                    m_bUnicode = true;
                else
                {
                    m_bUnicode = false;
                    // Without a mark, the two bytes are already text, so reading starts again at
                    // the first byte.
                    SeekToBegin();
                }
            }
            if (m_bUnicode && GetTextDefault() == 0)
            {
                Close();
                return FALSE;
            }
        }
        else if (m_bUnicode)
        {
            const BYTE bom[2] = {0xFF, 0xFE};
            CFile::Write(bom, 2);
        }
    }
    catch (CException* e)
    {
        e->Delete();
        Abort();
        return FALSE;
    }
    return TRUE;
}

// Appends up to 256 more characters to the buffer; false means nothing could be added, which
// ReadString takes as the end of the file.
bool CTextFile::ReadChunk()
{
    if (m_bUnicode)
    {
        BYTE buf[512];
        UINT got = CFile::Read(buf, sizeof(buf));
        // Only whole 16-bit units count: 5 bytes give 2 units, and a lone last byte gives none.
        UINT units = got / 2;
        if (units == 0)
            return false;
        std::wstring text(units, L'\0');
        for (UINT i = 0; i < units; ++i)
            text[i] = static_cast<wchar_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
        m_strBuffer += CString(text);
        return true;
    }
    char buf[256];
    UINT got = CFile::Read(buf, sizeof(buf));
    if (got == 0)
        return false;
    // The first call only measures the wide length, the second converts into a string of that
    // size.
    int n = MultiByteToWideChar(CP_ACP, 0, buf, static_cast<int>(got), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, buf, static_cast<int>(got), text.data(), n);
    m_strBuffer += CString(text);
    return true;
}

// A last line without a line end still counts: "a\r\nb" gives "a", then "b", then false. A final
// "\n" does not start another line, while an empty line in the middle returns true with an empty
// string.
bool CTextFile::ReadString(CString& line)
{
    line.Empty();
    if (m_strBuffer.IsEmpty() && !ReadChunk())
        return false;
    int nl;
    while ((nl = m_strBuffer.Find(L'\n')) < 0)
    {
        if (!ReadChunk())
        {
            line = m_strBuffer;
            m_strBuffer.Empty();
            int cr = line.ReverseFind(L'\r');
            if (cr >= 0)
                line = line.Left(cr);
            return true;
        }
    }
    line = m_strBuffer.Left(nl);
    m_strBuffer = m_strBuffer.Mid(nl + 1);
    int cr = line.ReverseFind(L'\r');
    if (cr >= 0)
        line = line.Left(cr);
    return true;
}

void CTextFile::WriteLine(const CString& line, bool bLineEnd)
{
    if (m_bUnicode)
    {
        std::vector<BYTE> bytes;
        bytes.reserve(static_cast<std::size_t>(line.GetLength()) * 2 + 4);
        for (int i = 0; i < line.GetLength(); ++i)
        {
            // Each character is stored as one 16-bit unit, low byte first, to match the FF FE
            // mark.
            unsigned u = static_cast<unsigned>(line[i]) & 0xFFFFu;
            bytes.push_back(static_cast<BYTE>(u));
            bytes.push_back(static_cast<BYTE>(u >> 8));
        }
        if (bLineEnd)
        {
            const BYTE crlf[4] = {0x0D, 0, 0x0A, 0};
            bytes.insert(bytes.end(), crlf, crlf + 4);
        }
        if (!bytes.empty())
            CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return;
    }
    std::string bytes;
    // The conversion call fails for a length of zero, so an empty line skips it and may still get
    // its line end below.
    if (!line.IsEmpty())
    {
        int n = WideCharToMultiByte(CP_ACP, 0, line, line.GetLength(), nullptr, 0, nullptr, nullptr);
        bytes.resize(static_cast<std::size_t>(n));
        WideCharToMultiByte(CP_ACP, 0, line, line.GetLength(), bytes.data(), n, nullptr, nullptr);
    }
    if (bLineEnd)
        bytes += "\r\n";
    if (!bytes.empty())
        CFile::Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

void CTextFile::WriteString(CString text)
{
    while (!text.IsEmpty())
    {
        CString chunk = text;
        bool cut = false;
        if (text.GetLength() > 256)
        {
            chunk = text.Left(256);
            // A chunk that does not stop at a line end has split a line, so its last piece is
            // written without CR LF. 300 characters with no "\n" become 256 without a line end,
            // then 44 with one.
            cut = chunk[255] != L'\n';
            text = text.Mid(256);
        }
        else
            text.Empty();
        // Lines of the chunk; a final "\n" ends the last line rather than starting another.
        std::vector<CString> lines;
        int at = 0;
        for (;;)
        {
            int nl = chunk.Find(L'\n', at);
            if (nl < 0)
            {
                if (at < chunk.GetLength())
                    lines.push_back(chunk.Mid(at));
                break;
            }
            lines.push_back(chunk.Mid(at, nl - at));
            at = nl + 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i)
            WriteLine(lines[i], !(cut && i + 1 == lines.size()));
    }
}

// After reading 256 bytes of an ASCII file with 200 characters still buffered, the result is 56.
// In UTF-16 each buffered character takes off two bytes.
ULONGLONG CTextFile::GetReadPosition() const
{
    ULONGLONG pos = GetPosition();
    ULONGLONG buffered = static_cast<ULONGLONG>(m_strBuffer.GetLength()) * (m_bUnicode ? 2u : 1u);
    return pos > buffered ? pos - buffered : 0;
}
