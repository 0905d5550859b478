// Byte buffer that cuts a receiver's byte stream into complete messages: text sentences ("$...",
// "#..." logs, parameter answers such as "PEM:..."), each line ended by CR LF, CR or LF alone;
// "$"-binary messages of fixed length ("$PASHR,MBN", "$BIN" ...) and OEM binary frames that begin
// with the sync bytes AA 44 12. An incomplete message stays for the next read.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <vector>

class CBinBuffer
{
public:
    CBinBuffer() = default;
    CBinBuffer(const BYTE* bytes, int count);
    explicit CBinBuffer(const CString& text);
    CBinBuffer(const CBinBuffer&) = default;
    CBinBuffer& operator=(const CBinBuffer&) = default;
    ~CBinBuffer() = default;

    bool Set(const BYTE* bytes, int count, int msgLen);
    CBinBuffer& operator+=(const CBinBuffer& other);
    void Append(const BYTE* bytes, int count);
    void Clear();

    int GetLength() const { return m_nLength; }
    bool HasMessage() const { return m_nMsgLen > 0; }
    int Find(BYTE b, int start) const;

    bool GetTag(CString& tag, CString& second);
    bool GetCurrentMessage();
    bool First();
    bool Next();

    CString GetMessage() const;
    CString* GetMessageAsPtr() const;
    // Fills `out` with the current message's text, reusing its storage; false without a message.
    bool GetMessageText(CString& out) const;
    CString Mid(int pos, int count) const;
    CString* Mid2(int pos, int count) const;
    // The current message's bytes, or null (length 0) without one.
    const BYTE* GetMessageBin(int& length) const
    {
        if (m_nMsgLen <= 0 || m_nPos < 0 || m_nPos + m_nMsgLen > m_nLength)
        {
            length = 0;
            return nullptr;
        }
        length = m_nMsgLen;
        return m_Bytes.data() + m_nPos;
    }
    const BYTE* GetData() const { return m_Bytes.data(); }
    void Resize();

    // Bytes of the three-byte sync of an OEM binary frame.
    static bool IsOemSync(const BYTE* p) { return p[0] == 0xAA && p[1] == 0x44 && p[2] == 0x12; }

    int m_nPos = 0;
    int m_nMsgLen = 0;
    int m_nLength = 0;

    // Converts bytes (Windows-1252, stopping at a zero byte) to text with "\n" appended.
    static void BytesToText(const BYTE* bytes, int count, CString& out);

private:
    enum TagKind
    {
        TAG_NONE,
        TAG_OEM,
        TAG_TEXT,
        TAG_ANSWER // a parameter answer line that begins with a key such as "PEM:" (no "$")
    };
    // Locates the next message start from m_nPos; for a text/"$" message also returns the
    // range of its second comma-separated field (or -1 when it has none).
    TagKind LocateTag(int& firstComma, int& secondComma);
    int BinaryLength(int firstComma, int secondComma) const;

    std::vector<BYTE> m_Bytes;
    int m_nAnswerKey = 0;          // 1 + index of the answer key found by LocateTag, 0 for none
    bool m_bSkipByteAfter = false; // the current message is a "$" binary one: Next skips a byte
};
