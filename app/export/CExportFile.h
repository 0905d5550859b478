// The output file of the exporters: bytes are gathered in a 64 KB buffer and written with one
// call per full buffer, never per vertex. The file is written under a temporary name beside its
// target and only takes the target's name when it is committed, so that a failed export (a full
// card) leaves neither a partial file nor a damaged older file of that name. Write errors of the
// underlying file reach the caller as CFileException* (as the framework's file class throws them).
//
// The text form writes lines as the geometry library's text file does: in text mode each "\n"
// becomes CR LF and every written string ends a line unless it already ends in "\n"; 8-bit text in
// the device's code page, or UTF-16LE behind a byte-order mark.
#pragma once

#include "core/CFile.h"
#include "core/CString.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CExportFile
{
public:
    // bUnicode: UTF-16LE text whatever the program-wide default is (text form only).
    explicit CExportFile(bool bUnicode = false);
    virtual ~CExportFile();
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    // Creates the temporary file for the target path (handheld form); flags as the framework's
    // (0x4000 text mode); false when it cannot be created.
    virtual bool Open(const CString& path, UINT flags);
    bool IsOpen() const { return m_file != nullptr; }
    const CString& GetPath() const { return m_strPath; }

    void Write(const void* data, size_t count);
    // One line of text (see above).
    void WriteString(const CString& text);
    // Whether lines are 8-bit text; then WriteAnsiLine writes a line already in the code page
    // (the same bytes WriteString would write for its text).
    bool IsAnsi() const { return !m_bUnicode; }
    void WriteAnsiLine(std::string_view line);
    // Moves to an absolute position (the buffer is written first).
    void Seek(std::uint64_t position);
    std::uint64_t GetPosition() const;

    // Writes what is buffered, closes the file and gives it the target's name (replacing an older
    // file). Throws CFileException* when a write, the close or the rename fails; the temporary
    // file is then removed.
    void Commit();
    // Commits several files as one set: each is written out and closed, and only when all are
    // complete do they take their targets' names together (the core's set replacement). Throws
    // CFileException* when any of them fails; every temporary file is then removed and every
    // target is as it was. The last file is the one the set is opened by: it takes its name last.
    // alsoFirst, once the files are complete: files it writes whole elsewhere, as (temporary,
    // target) device paths, that join the set ahead of the files (a projection file); their
    // temporaries are removed on failure too.
    static void CommitSet(std::initializer_list<CExportFile*> files,
                          const std::function<std::vector<std::pair<CString, CString>>()>& alsoFirst = {});
    // Closes and removes the temporary file without throwing; the target is untouched.
    void Abort();

    // Writes of the underlying file since the start of the program (for measurements).
    static std::uint64_t s_WriteCalls;

private:
    void FlushBuffer();
    // Writes what is buffered and closes the temporary file (throws; the caller aborts).
    void CloseTemporary();

    bool m_bUnicodeFlag;
    bool m_bUnicode = false;
    bool m_bText = false;
    CString m_strPath;
    CString m_strTempPath;
    std::unique_ptr<CFile> m_file;
    std::vector<unsigned char> m_buffer;
    std::string m_line;
    std::uint64_t m_bufferStart = 0; // file position of the buffer's first byte
};

// Replaces a file with a temporary file that has been written completely (the core's durable
// replacement: synced, renamed, folder synced). Throws CFileException* on failure; the temporary
// file is then gone and the target as it was.
void ReplaceFileWith(const CString& temporary, const CString& target);
// The temporary name used beside a target path.
CString TemporaryPathFor(const CString& target);
