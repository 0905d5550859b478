// The way back for an edit that writes into files in place. Before a range of a file is
// overwritten or cut off, the journal keeps what the range held, and the first length of every file
// it saw; should a later step of the edit fail, Restore writes the kept bytes back (last kept,
// first written, so that a range kept twice ends with its oldest content) and gives every file its
// first length again. An edit that fails then leaves its files as they were before it.
//
// Should the way back fail too (the storage is gone), the file is marked: what was kept for it stays
// with its path, and RepairIfMarked writes it back at the file's next open, or before the next write
// through its handle, once the storage takes writes again.
//
// Header-only: the dBASE table and the shapefile set use it, and the project file for its edits of
// several records.
#pragma once

#include "core/CFile.h"
#include "core/WinTypes.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class CFileJournal
{
public:
    bool IsEmpty() const { return m_Pieces.empty() && m_Lengths.empty(); }
    void Clear()
    {
        m_Pieces.clear();
        m_Lengths.clear();
    }

    // Keeps the bytes [pos, pos + count) of the file, as far as they lie within its first length,
    // before they are written or cut off. File exceptions of the read pass through.
    void Keep(CFile& file, ULONGLONG pos, ULONGLONG count)
    {
        const ULONGLONG first = FirstLength(file);
        if (pos >= first || count == 0)
            return;
        const ULONGLONG end = std::min(first, pos + count);
        Piece piece{&file, pos, std::vector<BYTE>(static_cast<size_t>(end - pos))};
        file.Seek(static_cast<LONGLONG>(pos), CFile::begin);
        UINT got = 0;
        while (got < piece.bytes.size())
        {
            const UINT n = file.Read(piece.bytes.data() + got, static_cast<UINT>(piece.bytes.size() - got));
            if (n == 0)
                break;
            got += n;
        }
        piece.bytes.resize(got);
        m_Pieces.push_back(std::move(piece));
    }

    // Notes the file's length before a write that may grow it.
    void KeepLength(CFile& file) { FirstLength(file); }
    // Notes a length the file had before writes that grew it (they are taken back to it).
    void KeepLength(CFile& file, ULONGLONG length)
    {
        for (const Length& kept : m_Lengths)
            if (kept.file == &file)
                return;
        m_Lengths.push_back({&file, length});
    }

    // Puts every file back as it was when the journal first saw it, puts that on the disk, and
    // forgets what it kept. False when a write of the way back failed too (the storage is gone): every file
    // it could not put back whole is then marked for repair (IsMarked, RepairIfMarked), and named in
    // `failedPaths` when given.
    bool Restore(std::vector<CString>* failedPaths = nullptr)
    {
        std::vector<CFile*> failed;
        auto fail = [&failed](CFile* file)
        {
            if (std::find(failed.begin(), failed.end(), file) == failed.end())
                failed.push_back(file);
        };
        for (auto it = m_Pieces.rbegin(); it != m_Pieces.rend(); ++it)
        {
            try
            {
                it->file->Seek(static_cast<LONGLONG>(it->pos), CFile::begin);
                if (!it->bytes.empty())
                    it->file->Write(it->bytes.data(), static_cast<UINT>(it->bytes.size()));
            }
            catch (CFileException* e)
            {
                e->Delete();
                fail(it->file);
            }
        }
        for (const Length& length : m_Lengths)
        {
            try
            {
                if (length.file->m_hFile != CFile::hFileNull && length.file->GetLength() != length.length)
                    length.file->SetLength(length.length);
            }
            catch (CFileException* e)
            {
                e->Delete();
                fail(length.file);
            }
        }
        // What was put back goes on the disk.
        std::vector<CFile*> files;
        for (const Length& length : m_Lengths)
            files.push_back(length.file);
        for (const Piece& piece : m_Pieces)
            if (std::find(files.begin(), files.end(), piece.file) == files.end())
                files.push_back(piece.file);
        for (CFile* file : files)
        {
            try
            {
                if (file->m_hFile != CFile::hFileNull)
                    file->Flush();
            }
            catch (CFileException* e)
            {
                e->Delete();
                fail(file);
            }
        }
        for (CFile* file : failed)
        {
            Mark(*file);
            if (failedPaths)
                failedPaths->push_back(file->GetFilePath());
        }
        Clear();
        return failed.empty();
    }

    // What says that the way back of a file failed: "<file> could not be put back; it may need
    // repair", with the file's name.
    static CString PutBackFailedText(const CString& path)
    {
        CString name = path;
        const int slash = std::max(name.ReverseFind(L'\\'), name.ReverseFind(L'/'));
        if (slash >= 0)
            name = name.Mid(slash + 1);
        return name + L" could not be put back; it may need repair";
    }

    // A file whose way back failed and is not repaired yet.
    static bool IsMarked(const CString& path)
    {
        std::lock_guard<std::mutex> lock(MarksMutex());
        return Marks().count(Key(path)) != 0;
    }

    // Writes back what was kept for a marked file through a handle open for writing (and puts it
    // on the disk): true when the file is not marked or is repaired now; false, and still marked,
    // when the storage does not take it yet.
    static bool RepairIfMarked(CFile& file)
    {
        Kept kept;
        const std::wstring key = Key(file.GetFilePath());
        {
            std::lock_guard<std::mutex> lock(MarksMutex());
            const auto it = Marks().find(key);
            if (it == Marks().end())
                return true;
            kept = it->second;
        }
        try
        {
            for (auto it = kept.pieces.rbegin(); it != kept.pieces.rend(); ++it)
            {
                file.Seek(static_cast<LONGLONG>(it->first), CFile::begin);
                if (!it->second.empty())
                    file.Write(it->second.data(), static_cast<UINT>(it->second.size()));
            }
            if (kept.hasLength && file.GetLength() != kept.length)
                file.SetLength(kept.length);
            file.Flush();
        }
        catch (CFileException* e)
        {
            e->Delete();
            return false;
        }
        std::lock_guard<std::mutex> lock(MarksMutex());
        Marks().erase(key);
        return true;
    }

    // The same for a file that is not open: it is opened for writing for the repair.
    static bool RepairIfMarked(LPCTSTR path)
    {
        if (!path || !IsMarked(path))
            return true;
        CFile file;
        if (!file.Open(path, CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary))
            return false;
        const bool repaired = RepairIfMarked(file);
        file.Abort();
        return repaired;
    }

private:
    struct Piece
    {
        CFile* file;
        ULONGLONG pos;
        std::vector<BYTE> bytes;
    };
    struct Length
    {
        CFile* file;
        ULONGLONG length;
    };

    ULONGLONG FirstLength(CFile& file)
    {
        for (const Length& length : m_Lengths)
            if (length.file == &file)
                return length.length;
        const ULONGLONG length = file.GetLength();
        m_Lengths.push_back({&file, length});
        return length;
    }

    // What is kept for a marked file: its pieces in the order they were kept (written back last
    // first) and its first length.
    struct Kept
    {
        std::vector<std::pair<ULONGLONG, std::vector<BYTE>>> pieces;
        bool hasLength = false;
        ULONGLONG length = 0;
    };
    static std::map<std::wstring, Kept>& Marks()
    {
        static std::map<std::wstring, Kept> marks;
        return marks;
    }
    static std::mutex& MarksMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    // Paths name a file whatever their letter case.
    static std::wstring Key(const CString& path)
    {
        std::wstring key(path.GetString());
        for (wchar_t& c : key)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        return key;
    }

    // Keeps what this journal kept of the file for its repair. A file marked already keeps its
    // older content: its pieces are written back after these, and its first length stays.
    void Mark(CFile& file)
    {
        Kept kept;
        for (const Piece& piece : m_Pieces)
            if (piece.file == &file)
                kept.pieces.emplace_back(piece.pos, piece.bytes);
        for (const Length& length : m_Lengths)
            if (length.file == &file)
            {
                kept.hasLength = true;
                kept.length = length.length;
            }
        std::lock_guard<std::mutex> lock(MarksMutex());
        auto [it, added] = Marks().emplace(Key(file.GetFilePath()), Kept());
        if (added)
            it->second = std::move(kept);
        else
        {
            it->second.pieces.insert(it->second.pieces.end(), kept.pieces.begin(), kept.pieces.end());
            if (!it->second.hasLength)
            {
                it->second.hasLength = kept.hasLength;
                it->second.length = kept.length;
            }
        }
    }

    std::vector<Piece> m_Pieces;
    std::vector<Length> m_Lengths;
};
