// The script library's text file: lines read from and written to ASCII files (system code page)
// and UTF-16 files with a byte-order mark, in chunks of at most 256 characters, with CR LF line
// ends. Opening an existing file takes its encoding from the byte-order mark.
#pragma once

#include "core/CFile.h"
#include "core/CString.h"

class CTextFile : public CFile
{
public:
    explicit CTextFile(bool bUnicode);
    ~CTextFile() override = default;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // The next line (without its line end), or false with an empty line at the end of the file.
    virtual bool ReadString(CString& line);
    // Writes the text as lines, each ended with CR LF.
    virtual void WriteString(CString text);

    // The file position less the text read ahead and not yet returned.
    ULONGLONG GetReadPosition() const;
    void DiscardBuffer() { m_strBuffer.Empty(); }
    bool IsUnicode() const { return m_bUnicode; }

    // The process-wide text default: 0 ASCII, 1 UTF16. While it is ASCII, UTF-16 files are not
    // opened.
    static int GetTextDefault();
    static void SetTextDefault(int nDefault);

private:
    bool ReadChunk();
    void WriteLine(const CString& line, bool bLineEnd);

    CString m_strBuffer;
    bool m_bUnicode;
};
