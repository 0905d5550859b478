// A line-oriented text file on the class library's file class, in 8-bit text (Windows-1252) or in
// Unicode (UTF-16LE with a byte-order mark).
//
// Reading detects the encoding of each file from its start: a UTF-16LE byte-order mark (FF FE),
// a UTF-8 one (EF BB BF), or else 8-bit text. Lines may end in CR LF, LF or CR alone; ReadString
// hands them out without their line end, and a last line without a line end is a line too.
//
// Writing uses the encoding of the file when it already has content; a new or empty file is
// written in Unicode when the object was constructed with the Unicode flag or the program-wide
// default is Unicode (SetUNICODE), otherwise in 8-bit text. A Unicode file gets its byte-order
// mark with the first text written at its start.
//
// Positions are byte offsets in the file. Reading is buffered, yet GetCurrentPosition is the
// exact position of the next unread line (or byte), so SeekToPosition with a value taken after a
// ReadString makes the next ReadString return the following line. Position 0 of a file with a
// byte-order mark stands for the first line behind the mark.
//
// Open flags are the class library's numbers: 0x4000 text mode (a "\n" written on its own becomes
// CR LF), 0x1000 create (or truncate), 0x2000 do not truncate, 0 / 1 / 2 read, write, read-write,
// 0x10-0x40 sharing. Failures of Open are reported by its result (and the exception record when
// one is given); the other file operations throw CFileException* as the file class does, except
// ReadString, which answers false.
#pragma once

#include "core/CFile.h"

#include <atomic>
#include <string>
#include <vector>

class CTextFile : public CFile
{
    DECLARE_DYNAMIC(CTextFile)
public:
    // bUnicode: write new files in Unicode whatever the program-wide default is. The second flag
    // is reserved; callers pass false and it has no effect.
    explicit CTextFile(BOOL bUnicode = FALSE, BOOL bReserved = FALSE);
    ~CTextFile() override;

    // The program-wide default for files written without the Unicode flag (initially 8-bit).
    static void SetASCII();
    static void SetUNICODE();
    static bool IsUNICODEDefault();

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    void Close() override;
    void Abort() override;
    BOOL IsOpen() const { return m_hFile != hFileNull; }
    // True when the open file is Unicode (UTF-16LE).
    bool IsUnicode() const { return m_encoding == Encoding::Utf16Le; }

    // The next line without its line end; false at the end of the file or on a read error.
    BOOL ReadString(CString& line);
    // True when a ReadString since the file was opened stopped at a read error rather than at the
    // end of the file: a reader that stopped there has not read the whole file.
    bool HasReadError() const { return m_bReadError; }
    // How many lines ReadString gave since the file was opened (the number of the last line read).
    DWORD GetLinesRead() const { return m_nLinesRead; }
    // Writes the text. Unless m_bLineEnd was cleared, the text ends a line: CR LF is added when
    // the text does not already end in "\n".
    void WriteString(LPCTSTR text);

    // Position of the next line to be read (or byte to be written), as an unsigned 32-bit value.
    DWORD GetCurrentPosition() const;
    // Returns to a position taken with GetCurrentPosition; non-zero on success, 0 when the file is
    // not open or the position lies beyond its end.
    long SeekToPosition(DWORD position);

    // The file class's byte operations, kept in step with the line reading.
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG dwNewLen) override;

    // Whether WriteString ends a line (non-zero, the default). Writers that build one line from
    // several WriteString calls clear it before each call.
    BYTE m_bLineEnd = 1;

private:
    enum class Encoding
    {
        Ansi,
        Utf16Le,
        Utf8
    };

    // Moves the unread bytes to the front of the buffer and reads more behind them; false when
    // nothing more came.
    bool Fill();
    // Forgets the read-ahead and puts the file position back where reading stopped.
    void DropReadAhead();
    // Skips the byte-order mark when the position is inside it.
    void SkipMarkAtStart();
    ULONGLONG Logical() const { return m_bufferStart + m_next; }
    void ResetState();

    // The program-wide default. An inline member, so that the program and every shared library
    // that carries a copy of this class share one flag (the toolchain unifies such variables
    // across the process) and SetASCII / SetUNICODE reach all of them.
    static inline std::atomic<bool> s_unicodeDefault{false};

    BOOL m_bUnicodeFlag;
    bool m_bText = false;
    Encoding m_encoding = Encoding::Ansi;
    bool m_bReadError = false;
    DWORD m_nLinesRead = 0;
    // Size of the byte-order mark at the start of the file (0, 2 or 3).
    UINT m_markSize = 0;

    std::vector<char> m_buffer;
    size_t m_next = 0;           // next unread byte in m_buffer
    size_t m_filled = 0;         // bytes of m_buffer holding data
    ULONGLONG m_bufferStart = 0; // file position of m_buffer[0]
    bool m_bReadAhead = false;   // the file position lies at m_bufferStart + m_filled
    std::string m_raw;           // bytes of the line being read
};
