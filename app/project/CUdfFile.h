// The project data file (.udf): a fixed file header followed by typed, versioned records. The file
// is only appended to, or a stored record is rewritten in place with a body of the same size.
// Every append is put on disk as one whole record: a failed write is cut back off, so the file
// always reads back to its last whole record.
#pragma once

#include "core/CString.h"
#include "core/FileJournal.h"
#include "project/CPointTagStore.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfRecord.h"

#include <memory>

class CProjectPowerSource;
class CUdfPointRecord;

class CUdfFile
{
public:
    // Open modes of the file (read and write, others may read: 0x22; created: 0x1022; read only,
    // no other writer: 0x20). A damaged file is recovered from a read-only open: the recovery
    // writes only its copy.
    static constexpr UINT kOpenMode = 0x22;
    static constexpr UINT kCreateMode = 0x1022;
    static constexpr UINT kReadMode = 0x20;
    static constexpr UINT kRecoverMode = kReadMode;
    static constexpr UINT kCopyMode = 0x1021;
    static constexpr UINT kByteCopyMode = 0x1041;
    // The signature at the start of every file (42 bytes, no terminator).
    static const char kSignature[43];
    static constexpr std::uint32_t kHeaderSize = 50;
    static constexpr std::uint32_t kRecordHeaderSize = 14;

    CUdfFile();
    virtual ~CUdfFile();
    CUdfFile(const CUdfFile&) = delete;
    CUdfFile& operator=(const CUdfFile&) = delete;

    // Opens for reading and writing, or with forWriting false for reading only (a project is read
    // that way until its read succeeded, so that a failed open never writes to it).
    bool Open(LPCTSTR path, bool forWriting = true);
    // Opens the file that was opened for reading only again for reading and writing; false (with
    // UDF_ERROR_OPEN) when it cannot be.
    bool ReopenForWriting();
    // The file as it stands now, for a copy made by another thread while this one goes on
    // writing (CUdfBufferedFile::GuardSnapshot): what was written is flushed, and the snapshot
    // lasts until the copy is done or this file is closed or opened again. Null when the file is
    // not open or a group of writes is under way (the file is then between two states).
    std::shared_ptr<CUdfSnapshot> BeginSnapshot();
    // For the copying thread, on a file object of its own: opens the file at path for reading
    // only, as the snapshot has it.
    bool OpenSnapshot(LPCTSTR path, std::shared_ptr<CUdfSnapshot> snapshot);
    [[nodiscard]] bool Create(LPCTSTR path);
    // False when closing the file failed (what it buffered may not be on the disk).
    [[nodiscard]] bool Close();
    bool IsOpen() const { return m_File.m_hFile != CFile::hFileNull; }

    int GetError() const { return m_nError; }
    // After a read stopped by damage: how many bytes follow the damaged record. 0 when the damage
    // is a record cut short at the end of the file (a write the power cut off).
    ULONGLONG GetBytesAfterDamage() const { return m_nBytesAfterDamage; }
    // After a read stopped by damage: where the record that could not be read begins.
    ULONGLONG GetDamageStart() const { return m_nDamageStart; }
    // After a read stopped by damage: true when the damage is the file's last record, torn by a
    // write the power cut off: a record cut short at the end, or a tail of zero bytes (a file
    // grown on the disk before its data got there). Everything before it is whole.
    bool IsTornTail();
    // Cuts the file to the length and puts that on the disk; false when the file would not.
    [[nodiscard]] bool CutAt(ULONGLONG length);
    // After a read that gave no record: true when the records ended there, at the end of the file
    // or at a torn last record (IsTornTail), which is then noted (TornTailAt) and taken as the end.
    bool RecordsEnded();
    // Where the torn last record noted by RecordsEnded begins; 0 when there was none.
    ULONGLONG TornTailAt() const { return m_nTornTailAt; }
    CString GetErrorText() const;
    // The last error means a damaged file (codes 2, 4, 5, 6).
    bool IsDamaged() const;

    bool SeekFirstRecord();
    // Positions and lengths in bytes from the start of the file (-1 when it is not open or cannot
    // be asked); 64-bit, so a project grows past 2 and 4 GB.
    LONGLONG GetPosition();
    LONGLONG GetLength();
    bool Seek(LONGLONG offset);

    bool ReadRecordHeader(std::uint32_t& type, WORD& version, DWORD& status, std::uint32_t& length);
    // The next record (a new object the caller owns), or null with the error set; position
    // receives the offset of the record's header.
    CUdfOwner<CUdfRecord> ReadRecord(LONGLONG& position, bool skipDeleted);
    CUdfOwner<CUdfRecord> ReadNextRecord(bool skipDeleted);
    // As ReadNextRecord, for a reader that is done with each record before it reads the next: a
    // point record of the current layout is read into the given record; any other record is a new
    // object that `other` then owns. The record read, or null.
    CUdfRecord* ReadNextRecordReusing(bool skipDeleted, CUdfPointRecord& point, CUdfOwner<CUdfRecord>& other);
    // When the next record is a point's quality values (a blob record of kind 9, 11 or 12, not
    // deleted, whole and well formed, lying in the read buffer): takes its values and its version
    // and moves past it, without making a record. False, nothing moved, for anything else, which
    // ReadNextRecord then reads (a project's read takes most of its blob records so); the tag's
    // fields are then undefined.
    bool TakePointTagAhead(CPointTag& tag, WORD& version);

    // The writes: false when the record was not written (a failed write of the file itself is said
    // in the "Write Error" message).
    [[nodiscard]] bool AppendRecord(CUdfRecord* record, DWORD flags);
    [[nodiscard]] bool WriteRecordHere(CUdfRecord* record, DWORD flags);
    [[nodiscard]] bool RewriteRecordAt(CUdfRecord* record, LONGLONG offset);
    [[nodiscard]] bool UpdateRecordStatus(CUdfRecord* record, DWORD flags, bool fromCurrent);
    [[nodiscard]] bool DeleteRecordAt(LONGLONG offset, std::uint32_t type);

    [[nodiscard]] bool Flush();
    // Cuts the file back to a length it had before appends that are taken back (inside a group
    // the group does that at its end). Should the cut fail, "<file> could not be put back; it may
    // need repair" is said (with the failure that led here, when that is still held) and the file
    // is marked: its next open or write cuts it.
    bool TakeBackTo(ULONGLONG length);
    // With automatic flushing on (the default) every append and rewrite is put on the storage at
    // once; a batch of writes switches it off and flushes once at its end (CUdfWriteBatch).
    void SetAutoFlush(bool on) { m_bAutoFlush = on; }

    // The writes of an edit of several records as one: from BeginGroup every byte they overwrite
    // and the file's length are kept; after the first write of the group that fails (said once, in
    // the "Write Error" box) the group's later writes are not made and give false; EndGroup puts
    // the file back as it was before BeginGroup when a write failed or the caller gives false, and
    // returns whether the group's writes are all in the file, flushed to the disk at its end. A
    // rewrite in place outside a group that fails is taken back on its own, so that no record is
    // left half rewritten. A group begun inside another is part of the outer one: its end says
    // whether its writes went well so far, and only the outer end keeps them or takes them back.
    // Should the way back fail too, one message says "<file> could not be put back; it may need
    // repair" and the file is marked: the next open of it, or its next write, writes back what the
    // group kept (CFileJournal::RepairIfMarked).
    void BeginGroup();
    [[nodiscard]] bool EndGroup(bool ok);
    bool InGroup() const { return m_pGroup != nullptr; }

    // A compacted copy (deleted records dropped): the file and application headers as they stand,
    // then every record with its header, length and body all in the record's own version, so that
    // the copy reads back whole and no field is cut to an older layout (the format level, 1 or 2,
    // 0 and 3 or more taken as 2, changes no record). False when the copy could not be made, and
    // also when damage ended it before the end of the file: the target then holds every whole
    // record before the damage and GetError says what stopped it.
    [[nodiscard]] bool CopyRecordsTo(LPCTSTR path, int level);
    // Reopens the source without checking its header and copies what can be read.
    [[nodiscard]] bool RecoverTo(LPCTSTR sourcePath, LPCTSTR path, int level);
    // A byte-for-byte copy.
    [[nodiscard]] bool CopyFileTo(LPCTSTR path);

    CString m_strPath;
    WORD m_nVersion = 1;
    WORD m_nAppHeader = 0;
    CUdfBufferedFile m_File;
    bool m_bAutoFlush = true;
    std::unique_ptr<CProjectPowerSource> m_PowerNotify;
    std::uint32_t m_nFirstRecord = kHeaderSize;
    int m_nError = 0;
    ULONGLONG m_nBytesAfterDamage = 0;
    ULONGLONG m_nDamageStart = 0;
    ULONGLONG m_nTornTailAt = 0;
    // Deleted records the reads passed over since the file was opened: a read that skipped none
    // has seen every id the file holds.
    std::uint64_t m_nDeletedSkipped = 0;
    std::unique_ptr<CFileJournal> m_pGroup;
    int m_nInnerGroups = 0; // groups begun inside the one under way
    bool m_bGroupFailed = false;
    CString m_strErrors[13];

private:
    friend class CUdfOneMessage;
    void SayPutBackFailed();
    // Reads the file header of the file just opened; false (file closed, error set) when it is
    // not a project file.
    bool ReadFileHeader(LPCTSTR path);
    void SayHeldReason();
    // False (said) when the way back of an earlier group still is not on the disk.
    bool RepairBeforeWrite();
    // While an operation that says its own failure is under way (CUdfOneMessage), or a group,
    // the file keeps the reason of the first write that failed instead of showing its own box.
    int m_nMessageHolds = 0;
    bool m_bReasonHeld = false;
    CString m_strHeldReason;
    // A group's end flushed the file (or took the group back, or said that it could not) and
    // nothing was written since: the flush of the batch around the group has nothing to put on
    // the storage.
    bool m_bFlushedByGroup = false;
    // The last record header's status and the status a new record read with it gets.
    DWORD m_nLastHeaderStatus = 0;
    DWORD m_nLastRecordStatus = 0;

    // The next record's header and body when it is a point of the current layout lying whole in
    // the read buffer (and not a deleted one to be skipped); null otherwise.
    const unsigned char* PointAhead(bool skipDeleted) const;
    // Reads that point into the record and moves past it.
    void TakePoint(const unsigned char* h, CUdfPointRecord& record);
    // The rest of ReadRecord once the header of a record of type T was read: the version check,
    // the status and the body; the record, or null with the error set (the record then freed).
    template <class T>
    CUdfOwner<CUdfRecord> FinishRecord(CUdfOwner<T> record, std::uint32_t type, WORD version, DWORD status,
                                       std::uint32_t length, ULONGLONG start, LONGLONG& position);
    // The fields of a record header in memory; false when its length is 0 or runs past the end of
    // the file (SetHeaderError then says which).
    bool TakeRecordHeader(const unsigned char* h, std::uint32_t& type, WORD& version, DWORD& status,
                          std::uint32_t& length) const;
    void SetHeaderError(std::uint32_t length);
    bool ResumeSeen();
    bool ReopenAfterResume();
    void ShowWriteError(CFileException* e);
    // Serialises a record (header and body) in one version; false when the body cannot be
    // written in it.
    bool BuildRecord(CUdfRecord* record, std::uint32_t type, WORD version, DWORD status, DWORD flags,
                     std::vector<unsigned char>& bytes);
};

// A batch of writes to the project file: automatic flushing is off while it lasts, and its end
// puts what it wrote on the storage in one flush, so that a feature of hundreds of points costs
// one sync instead of one per record. Inside another batch it leaves the flush to the outer one.
class CUdfWriteBatch
{
public:
    explicit CUdfWriteBatch(CUdfFile& file) : m_File(file), m_bOuterAutoFlush(file.m_bAutoFlush)
    {
        m_File.SetAutoFlush(false);
    }
    ~CUdfWriteBatch()
    {
        if (!m_bEnded)
        {
            // A batch whose caller did not ask how it ended: a failed flush is said by the file
            // itself ("Write Error").
            [[maybe_unused]] const bool flushed = End();
        }
    }
    CUdfWriteBatch(const CUdfWriteBatch&) = delete;
    CUdfWriteBatch& operator=(const CUdfWriteBatch&) = delete;

    // Ends the batch: automatic flushing as it was, and the batch's writes flushed. False when
    // that flush failed (the file has said why); true when a closed file had nothing to flush.
    [[nodiscard]] bool End()
    {
        if (m_bEnded)
            return m_bFlushed;
        m_bEnded = true;
        m_File.SetAutoFlush(m_bOuterAutoFlush);
        m_bFlushed = !m_bOuterAutoFlush || !m_File.IsOpen() || m_File.Flush();
        return m_bFlushed;
    }

private:
    CUdfFile& m_File;
    bool m_bOuterAutoFlush;
    bool m_bEnded = false;
    bool m_bFlushed = true;
};

// One message for one failed operation on the project file. While one is open, the file keeps
// the reason of the first write that failed ("Error:" and the system's text) instead of showing
// its "Write Error" box at once. The operation that failed says so with its own text and the
// reason under it (Reason); an operation inside another leaves that to the outer one, whose text
// says what the user asked for. A reason that no operation took is shown in the file's own box
// when the outermost one ends, so that no write failure goes unsaid.
class CUdfOneMessage
{
public:
    explicit CUdfOneMessage(CUdfFile& file);
    ~CUdfOneMessage();
    CUdfOneMessage(const CUdfOneMessage&) = delete;
    CUdfOneMessage& operator=(const CUdfOneMessage&) = delete;

    // Whether this operation says its failure itself (no operation around it does).
    bool IsOutermost() const { return m_bOutermost; }
    // The reason the file kept, as the lines to put under the operation's text ("" when no write
    // failed); taken, it is not shown again.
    CString Reason();

private:
    CUdfFile& m_File;
    bool m_bOutermost;
};
