#include "gps/CBinBuffer.h"
#include "gps/ByteScan.h"

#include <bit>
#include <iterator>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Windows-1252 code points of the bytes 0x80 to 0x9F; the rest map to themselves.
const wchar_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool EqualNoCase3(const BYTE* p, const char* s)
{
    for (int i = 0; i < 3; ++i)
    {
        BYTE c = p[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<BYTE>(c - 32);
        if (c != static_cast<BYTE>(s[i]))
            return false;
    }
    return true;
}
// Index of the first `c` in d[from, length), or -1.
int FindByte(const BYTE* d, int from, int length, BYTE c)
{
    if (from < 0 || from >= length)
        return -1;
    const void* p = std::memchr(d + from, c, static_cast<std::size_t>(length - from));
    return p ? static_cast<int>(static_cast<const BYTE*>(p) - d) : -1;
}

// The same for a byte that is usually close ahead (the commas after a sentence tag, the line end
// of a sentence): up to `blocks` blocks of 16 bytes are compared in place (8 bytes at a time
// without SSE2) before the rest goes to memchr, which costs more than a short sentence to call.
template <int blocks> int FindNearByte(const BYTE* d, int from, int length, BYTE c)
{
    if (from < 0 || from >= length)
        return -1;
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    const auto Block = [&](int at) -> std::uint64_t
    {
        return static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at)), needle)));
    };
    if constexpr (blocks == 4)
        if (from + 64 <= length)
        {
            // The four blocks are compared together: where the byte lies among them (the length
            // of the sentence) decides no jump.
            const std::uint64_t m =
                Block(from) | Block(from + 16) << 16 | Block(from + 32) << 32 | Block(from + 48) << 48;
            if (m != 0)
                return from + std::countr_zero(m);
            return FindByte(d, from + 64, length, c);
        }
    for (int k = 0; k < blocks && from + 16 <= length; ++k, from += 16)
        if (const std::uint64_t m = Block(from))
            return from + std::countr_zero(m);
#else
    if constexpr (bytescan::kWords)
        for (int k = 0; k < 2 * blocks && from + 8 <= length; ++k, from += 8)
            if (const std::uint64_t m = bytescan::BytesEqual(bytescan::Load8(d + from), c))
                return from + bytescan::FirstFlagged(m);
#endif
    return FindByte(d, from, length, c);
}
} // namespace

void CBinBuffer::BytesToText(const BYTE* bytes, int count, CString& out)
{
    wchar_t* w = out.GetBuffer(count + 1);
    // A sentence is usually plain ASCII without a zero byte: that run is found eight bytes at a
    // time and widened in a loop without tests, and only the rest is converted byte by byte.
    int n = 0;
    if constexpr (bytescan::kWords)
    {
        int plain = 0;
        for (; plain + 8 <= count; plain += 8)
        {
            const std::uint64_t v = bytescan::Load8(bytes + plain);
            if ((v | ((v - bytescan::kOnes) & ~v)) & bytescan::kHighs)
                break;
        }
        for (; n < plain; ++n)
            w[n] = static_cast<wchar_t>(bytes[n]);
    }
    for (; n < count; ++n)
    {
        const BYTE b = bytes[n];
        if (b < 0x80)
        {
            if (b == 0)
                break;
            w[n] = static_cast<wchar_t>(b);
        }
        else
            w[n] = b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<wchar_t>(b);
    }
    w[n] = L'\n';
    out.ReleaseBuffer(n + 1);
}

CBinBuffer::CBinBuffer(const BYTE* bytes, int count)
{
    Set(bytes, count, 0);
}

CBinBuffer::CBinBuffer(const CString& text)
{
    const int n = text.GetLength();
    const wchar_t* s = text;
    m_Bytes.resize(n);
    for (int i = 0; i < n; ++i)
        m_Bytes[i] = static_cast<BYTE>(s[i] & 0xFF);
    m_nLength = n;
}

bool CBinBuffer::Set(const BYTE* bytes, int count, int msgLen)
{
    if (count < 1 || bytes == nullptr)
    {
        Clear();
        return false;
    }
    m_Bytes.assign(bytes, bytes + count);
    m_nLength = count;
    m_nPos = 0;
    m_nMsgLen = msgLen;
    return true;
}

CBinBuffer& CBinBuffer::operator+=(const CBinBuffer& other)
{
    if (this == &other)
    {
        const std::vector<BYTE> copy(m_Bytes.begin(), m_Bytes.begin() + m_nLength);
        Append(copy.data(), static_cast<int>(copy.size()));
    }
    else
        Append(other.m_Bytes.data(), other.m_nLength);
    return *this;
}

void CBinBuffer::Append(const BYTE* bytes, int count)
{
    if (bytes == nullptr || count <= 0)
        return;
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + count);
    m_nLength = static_cast<int>(m_Bytes.size());
}

void CBinBuffer::Clear()
{
    m_Bytes.clear();
    m_nLength = m_nPos = m_nMsgLen = 0;
}

int CBinBuffer::Find(BYTE b, int start) const
{
    return FindByte(m_Bytes.data(), start, m_nLength, b);
}

namespace
{
// Answers to the parameter query "$PASHQ,PAR" are lines without a "$": each starts with one of
// these keys and ends at its line end.
const char* const kAnswerKeys[] = {"PEM:", "PMD:", "PER:", "PRTA:"};

// 1 + the index of the answer key that begins at d[pos], 0 when none does; -1 when the bytes up
// to the end of the buffer are the beginning of a key whose rest has not arrived yet.
int MatchAnswerKey(const BYTE* d, int pos, int length)
{
    bool partial = false;
    for (int k = 0; k < static_cast<int>(std::size(kAnswerKeys)); ++k)
    {
        const char* key = kAnswerKeys[k];
        int i = 0;
        while (key[i] && pos + i < length && d[pos + i] == static_cast<BYTE>(key[i]))
            ++i;
        if (!key[i])
            return k + 1;
        if (pos + i == length)
            partial = true;
    }
    return partial ? -1 : 0;
}
} // namespace

[[gnu::always_inline]] inline CBinBuffer::TagKind CBinBuffer::LocateTag(int& firstComma, int& secondComma)
{
    firstComma = secondComma = -1;
    m_nAnswerKey = 0;
    const BYTE* d = m_Bytes.data();
    int pos = m_nPos < 0 ? 0 : m_nPos;
    for (; pos < m_nLength; ++pos)
    {
        const BYTE c = d[pos];
        if (c == '$' || c == '#')
            break;
        if (c == 'P')
        {
            const int key = MatchAnswerKey(d, pos, m_nLength);
            if (key < 0)
            {
                // The key may be split across reads: keep its first bytes.
                m_nPos = pos;
                return TAG_NONE;
            }
            if (key > 0)
            {
                m_nPos = pos;
                m_nAnswerKey = key;
                return TAG_ANSWER;
            }
        }
        if (c == 0xAA)
        {
            if (pos + 2 < m_nLength)
            {
                if (IsOemSync(d + pos))
                    break;
            }
            else if (pos + 1 == m_nLength || d[pos + 1] == 0x44)
                break; // a sync may be split across reads: keep its first bytes
        }
    }
    // Some receivers start every sentence with "$$": a "$" directly followed by another one
    // starts the sentence at the second.
    while (pos + 1 < m_nLength && d[pos] == '$' && d[pos + 1] == '$')
        ++pos;
    m_nPos = pos;
    if (pos >= m_nLength)
        return TAG_NONE;
    if (d[pos] == 0xAA)
    {
        if (pos + 2 >= m_nLength || m_nLength - pos < 28)
            return TAG_NONE;
        return TAG_OEM;
    }
    const bool isBin = pos + 3 < m_nLength && d[pos + 1] == 'B' && d[pos + 2] == 'I' && d[pos + 3] == 'N';
    firstComma = FindNearByte<1>(d, pos, m_nLength, ',');
    if (firstComma >= 0 && !isBin)
    {
        secondComma = FindNearByte<1>(d, firstComma + 1, m_nLength, ',');
        if (secondComma >= 0)
            return TAG_TEXT;
        // A sentence with a single field ends at its line end; only without one does it wait
        // for the second comma that a binary message's name is followed by.
        if (FindNearByte<1>(d, firstComma + 1, m_nLength, '\r') >= 0 ||
            FindNearByte<1>(d, firstComma + 1, m_nLength, '\n') >= 0)
            return TAG_TEXT;
        return TAG_NONE;
    }
    firstComma = -1;
    if (m_nLength - pos < 5)
        return TAG_NONE;
    return TAG_TEXT;
}

bool CBinBuffer::GetTag(CString& tag, CString& second)
{
    int c1, c2;
    const TagKind k = LocateTag(c1, c2);
    if (k == TAG_NONE)
        return false;
    if (k == TAG_OEM)
    {
        tag = L"Vundra4OEMBinaryTagPlaceHolder";
        second = L"";
        return true;
    }
    if (k == TAG_ANSWER)
    {
        tag = Mid(m_nPos, static_cast<int>(std::strlen(kAnswerKeys[m_nAnswerKey - 1])));
        tag.Delete(tag.GetLength() - 1, 1);
        second = L"";
        return true;
    }
    if (c1 >= 0)
    {
        if (c2 < 0)
        {
            // A single field: the second one runs to the line end.
            const int cr = Find('\r', c1 + 1), lf = Find('\n', c1 + 1);
            c2 = cr >= 0 && (lf < 0 || cr < lf) ? cr : lf;
        }
        tag = Mid(m_nPos, c1 - m_nPos);
        second = c2 > c1 + 1 ? Mid(c1 + 1, c2 - c1 - 1) : CString(L"\n");
    }
    else
    {
        tag = Mid(m_nPos, 4);
        second = L"";
    }
    // Mid appends a line end for message texts; tags carry none.
    tag.Delete(tag.GetLength() - 1, 1);
    second.Delete(second.GetLength() - 1, 1);
    return true;
}

// Fixed length of a "$" binary message, or 0 for a text message.
[[gnu::always_inline]] inline int CBinBuffer::BinaryLength(int firstComma, int secondComma) const
{
    const BYTE* d = m_Bytes.data();
    if (firstComma < 0)
    {
        if (d[m_nPos + 1] == 'B' && d[m_nPos + 2] == 'I' && d[m_nPos + 3] == 'N' && m_nPos + 4 < m_nLength)
        {
            if (d[m_nPos + 4] == 0x5F)
                return 140;
            if (d[m_nPos + 4] == 0x60)
                return 312;
        }
        return 0;
    }
    if (secondComma < 0 || secondComma - firstComma - 1 != 3)
        return 0;
    const BYTE* f = d + firstComma + 1;
    if (EqualNoCase3(f, "MBN"))
        return 54;
    if (EqualNoCase3(f, "MCA"))
        return 49;
    if (EqualNoCase3(f, "PBN"))
        return 68;
    if (EqualNoCase3(f, "SAL"))
        return 82;
    if (EqualNoCase3(f, "SNV"))
        return 144;
    return 0;
}

bool CBinBuffer::GetCurrentMessage()
{
    m_nMsgLen = 0;
    int c1, c2;
    const TagKind k = LocateTag(c1, c2);
    if (k == TAG_NONE)
        return false;
    const BYTE* d = m_Bytes.data();
    const int avail = m_nLength - m_nPos;
    if (k == TAG_OEM)
    {
        const int total = d[m_nPos + 3] + (d[m_nPos + 8] | (d[m_nPos + 9] << 8)) + 4;
        if (total > avail)
            return false;
        m_nMsgLen = total;
        return true;
    }
    const int bin = k == TAG_TEXT ? BinaryLength(c1, c2) : 0;
    if (bin > 0)
    {
        if (bin > avail)
            return false;
        m_nMsgLen = bin;
        m_bSkipByteAfter = d[m_nPos] == '$';
        return true;
    }
    // A text line ends at its first carriage return or line feed: receivers end lines with CR LF,
    // some with LF alone. A carriage return is part of the message; a line feed that ends the line
    // alone is not, so that the text handed on ends with one line end either way.
    int end = FindNearByte<4>(d, m_nPos, m_nLength, '\r');
    const int lf = FindNearByte<4>(d, m_nPos, end >= 0 ? end : m_nLength, '\n');
    if (lf >= 0)
        end = lf - 1;
    if (d[m_nPos] == '#')
    {
        const int hash = FindByte(d, m_nPos + 1, m_nLength, '#');
        if (hash >= 0 && (end < 0 || hash <= end))
            end = hash - 1;
    }
    if (end < m_nPos)
        return false;
    m_nMsgLen = end - m_nPos + 1;
    m_bSkipByteAfter = false;
    return true;
}

bool CBinBuffer::First()
{
    m_nPos = 0;
    m_nMsgLen = 0;
    return GetCurrentMessage();
}

bool CBinBuffer::Next()
{
    if (m_nPos >= 0 && m_nPos < m_nLength)
    {
        // A "$" binary message is followed by one byte of its own; a text line by the line feed
        // that ends it. Anything else behind a message is the start of the next one, or bytes the
        // search for the next message skips.
        m_nPos += m_nMsgLen;
        if (m_bSkipByteAfter || (m_nPos < m_nLength && m_Bytes[m_nPos] == '\n'))
            ++m_nPos;
        m_bSkipByteAfter = false;
    }
    return GetCurrentMessage();
}

bool CBinBuffer::GetMessageText(CString& out) const
{
    if (m_nMsgLen <= 0 || m_nPos < 0 || m_nPos + m_nMsgLen > m_nLength)
    {
        out = L"";
        return false;
    }
    BytesToText(m_Bytes.data() + m_nPos, m_nMsgLen, out);
    return true;
}

CString CBinBuffer::GetMessage() const
{
    CString s;
    GetMessageText(s);
    return s;
}

CString* CBinBuffer::GetMessageAsPtr() const
{
    CString* s = new CString;
    GetMessageText(*s);
    return s;
}

CString CBinBuffer::Mid(int pos, int count) const
{
    CString s;
    if (pos < 0 || pos >= m_nLength)
        return s;
    if (count < 1 || count > m_nLength - pos)
        count = m_nLength - pos;
    BytesToText(m_Bytes.data() + pos, count, s);
    return s;
}

CString* CBinBuffer::Mid2(int pos, int count) const
{
    return new CString(Mid(pos, count));
}

void CBinBuffer::Resize()
{
    if (m_nLength > 0 && m_nPos > 0)
    {
        if (m_nPos >= m_nLength)
        {
            Clear();
            return;
        }
        m_Bytes.erase(m_Bytes.begin(), m_Bytes.begin() + m_nPos);
        m_nLength = static_cast<int>(m_Bytes.size());
        m_nPos = 0;
        m_nMsgLen = 0;
    }
}
