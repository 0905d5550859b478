/*
 * Gathers export output in memory, writes it to a temporary file in blocks of up to 64 KB and
 * gives that file the target's name at the end. Open starts the temporary file; the text writers
 * and raw bytes all go through Write, which hands full blocks to FlushBuffer. m_bufferStart plus
 * the buffer's size is the logical position, on which Seek and the byte-order mark depend. An
 * output ends through Commit, CommitSet or Abort. A non-empty m_strTempPath marks a temporary file
 * that Abort, also run by the destructor, still has to remove.
 */
#include "export/CExportFile.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "geometry/CTextFile.h"

#include <cstring>
#include <filesystem>
#include <string>

std::uint64_t CExportFile::s_WriteCalls = 0;

namespace
{
const size_t kBufferSize = 64 * 1024;
} // namespace

CString TemporaryPathFor(const CString& target)
{
    return DurableFile::TempPathFor(target.GetString());
}

void ReplaceFileWith(const CString& temporary, const CString& target)
{
    // GetLastError below refers to this call, so no other system call may come between the failed
    // commit and that test.
    if (DurableFile::Commit(temporary.GetString(), target.GetString()))
        return;
    // A file this program holds open (the open project) is not replaced: a sharing violation.
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        AfxThrowFileException(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, target);
    AfxThrowFileException(CFileException::hardIO, -1, target);
}

CExportFile::CExportFile(bool bUnicode) : m_bUnicodeFlag(bUnicode) {}

CExportFile::~CExportFile()
{
    Abort();
}

bool CExportFile::Open(const CString& path, UINT flags)
{
    // Drops an unfinished earlier output, so one object can serve file after file. When creation
    // fails both paths are emptied, which leaves a later Abort nothing to remove.
    Abort();
    m_strPath = path;
    m_strTempPath = TemporaryPathFor(path);
    m_bText = (flags & CFile::typeText) != 0;
    m_bUnicode = m_bUnicodeFlag || CTextFile::IsUNICODEDefault();
    auto file = std::make_unique<CFile>();
    if (!file->Open(m_strTempPath, CFile::modeCreate | CFile::modeReadWrite))
    {
        m_strPath.Empty();
        m_strTempPath.Empty();
        return false;
    }
    m_file = std::move(file);
    m_buffer.clear();
    m_buffer.reserve(kBufferSize);
    m_bufferStart = 0;
    return true;
}

void CExportFile::FlushBuffer()
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strPath);
    if (m_buffer.empty())
        return;
    ++s_WriteCalls;
    const std::uint64_t size = m_buffer.size();
    // m_bufferStart advances only after a successful write, so GetPosition still counts the
    // unwritten bytes when this throws.
    m_file->Write(m_buffer.data(), static_cast<UINT>(size));
    m_buffer.clear();
    m_bufferStart += size;
}

void CExportFile::Write(const void* data, size_t count)
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strPath);
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0)
    {
        // A full buffer is flushed only when more bytes arrive. Writing 100 KB into an empty
        // buffer copies 64 KB, flushes it and leaves 36 KB waiting.
        if (m_buffer.size() == kBufferSize)
            FlushBuffer();
        const size_t n = std::min(count, kBufferSize - m_buffer.size());
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        bytes += n;
        count -= n;
    }
}

void CExportFile::WriteString(const CString& text)
{
    std::wstring_view in(text.GetString(), static_cast<size_t>(text.GetLength()));
    std::wstring out;
    out.reserve(in.size() + 2);
    if (m_bText)
    {
        for (size_t i = 0; i < in.size(); ++i)
        {
            // Looks back one input character so that an existing CR LF gets no second CR: "a\nb"
            // becomes "a\r\nb", while "a\r\nb" stays as it is.
            if (in[i] == L'\n' && (i == 0 || in[i - 1] != L'\r'))
                out += L'\r';
            out += in[i];
        }
    }
    else
        out.assign(in);
    // Applies outside text mode too; an empty text gives a bare CR LF.
    if (in.empty() || in.back() != L'\n')
        out += L"\r\n";
    std::string bytes;
    if (m_bUnicode)
    {
        // The mark is tied to position 0, so bytes sent through Write beforehand would suppress
        // it.
        if (GetPosition() == 0)
            bytes = "\xFF\xFE";
        bytes += CodePage::WideToUtf16Le(out);
    }
    else
        bytes = CodePage::WideToAnsi(out);
    Write(bytes.data(), bytes.size());
}

void CExportFile::WriteAnsiLine(std::string_view in)
{
    // m_line is a member so that its capacity is reused from line to line. The line-end rules here
    // must stay in step with WriteString, or the two would produce different bytes.
    m_line.clear();
    if (m_bText)
    {
        for (size_t i = 0; i < in.size(); ++i)
        {
            if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r'))
                m_line += '\r';
            m_line += in[i];
        }
    }
    else
        m_line.assign(in);
    if (in.empty() || in.back() != '\n')
        m_line += "\r\n";
    Write(m_line.data(), m_line.size());
}

void CExportFile::Seek(std::uint64_t position)
{
    FlushBuffer();
    m_file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    // The flush left the buffer empty, so this alone makes GetPosition return the new position.
    m_bufferStart = position;
}

std::uint64_t CExportFile::GetPosition() const
{
    return m_bufferStart + m_buffer.size();
}

void CExportFile::Commit()
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strPath);
    try
    {
        FlushBuffer();
        m_file->Close();
        m_file.reset();
        ReplaceFileWith(m_strTempPath, m_strPath);
    }
    catch (CFileException*)
    {
        // m_strTempPath is still set even when the file was already closed, so Abort also removes
        // the temporary file after a failed rename.
        Abort();
        throw;
    }
    m_strTempPath.Empty();
}

void CExportFile::CloseTemporary()
{
    if (!m_file)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strPath);
    FlushBuffer();
    m_file->Close();
    m_file.reset();
}

void CExportFile::CommitSet(std::initializer_list<CExportFile*> files,
                            const std::function<std::vector<std::pair<CString, CString>>()>& alsoFirst)
{
    std::vector<std::pair<CString, CString>> others;
    auto abortAll = [&]
    {
        // CloseTemporary leaves m_strTempPath set, so Abort still removes files that are already
        // closed.
        for (CExportFile* f : files)
            f->Abort();
        for (const auto& [temporary, target] : others)
        {
            std::filesystem::path host;
            std::error_code ec;
            if (DevicePath::ToHost(temporary, host))
                std::filesystem::remove(host, ec);
        }
    };
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    try
    {
        for (CExportFile* f : files)
        {
            f->CloseTemporary();
            std::filesystem::path temp, target;
            if (!DevicePath::ToHost(f->m_strTempPath, temp) || !DevicePath::ToHost(f->m_strPath, target))
                AfxThrowFileException(CFileException::badPath, -1, f->m_strPath);
            moves.emplace_back(temp, target);
        }
        if (alsoFirst)
            others = alsoFirst();
        std::vector<std::pair<std::filesystem::path, std::filesystem::path>> first;
        for (const auto& [temporary, target] : others)
        {
            std::filesystem::path temp, host;
            if (!DevicePath::ToHost(temporary, temp) || !DevicePath::ToHost(target, host))
                AfxThrowFileException(CFileException::badPath, -1, target);
            first.emplace_back(temp, host);
        }
        // The order of moves is the order of renaming: the extra files come first, then the files
        // in the caller's order. One data file D with one extra file P gives P, D.
        moves.insert(moves.begin(), first.begin(), first.end());
    }
    catch (CFileException*)
    {
        abortAll();
        throw;
    }
    if (!DurableFile::CommitSet(moves))
    {
        abortAll();
        AfxThrowFileException(CFileException::hardIO, -1, (*files.begin())->m_strPath);
    }
    for (CExportFile* f : files)
        f->m_strTempPath.Empty();
}

void CExportFile::Abort()
{
    if (m_file)
    {
        // CFile::Abort closes without throwing, which the destructor and the error paths rely on.
        m_file->Abort();
        m_file.reset();
    }
    m_buffer.clear();
    if (!m_strTempPath.IsEmpty())
    {
        std::filesystem::path host;
        std::error_code ec;
        if (DevicePath::ToHost(m_strTempPath, host))
            std::filesystem::remove(host, ec);
        m_strTempPath.Empty();
    }
}
