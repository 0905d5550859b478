// The way back for an edit that writes into files in place. Before a range of a file is
// overwritten or cut off, the journal keeps what the range held, and the first length of every file
// it saw; should a later step of the edit fail, Restore writes the kept bytes back (last kept,
// first written, so that a range kept twice ends with its oldest content) and gives every file its
// first length again. An edit that fails then leaves its files as they were before it.
//
// Header-only: the dBASE table and the shapefile set use it, and the project file for its edits of
// several records.
#pragma once

#include "core/CFile.h"
#include "core/WinTypes.h"

#include <algorithm>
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

    // Puts every file back as it was when the journal first saw it, and forgets what it kept.
    // False when a write of the way back failed too (the storage is gone): what it could not
    // restore stays as the edit left it.
    bool Restore()
    {
        bool ok = true;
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
                ok = false;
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
                ok = false;
            }
        }
        Clear();
        return ok;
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

    std::vector<Piece> m_Pieces;
    std::vector<Length> m_Lengths;
};
