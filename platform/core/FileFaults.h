// Failures of the file layer on purpose, for tests. Every operation that changes a file on the
// disk passes one point here: a write (CreateFile handles and DurableFile's own writes), a flush
// (FlushFileBuffers and the syncs of DurableFile), a change of length (SetEndOfFile) and a rename
// (MoveFile and the renames of DurableFile). While armed, the layer counts these operations on the
// files inside one folder and can make one of them fail, as a card that is pulled or a storage that
// reports an error would, or make the volume full after a number of bytes.
//
// A test runs an operation once armed to learn how many operations it makes, then once for each of
// them with that one failing, and checks that the file reads back as before or as after.
//
// Failures are transient: the operation chosen fails once and the ones after it succeed, so a
// writer that takes back what it did can do so. A failed write is torn: it puts the first half of
// its bytes in the file before it fails. A full volume refuses only bytes that would grow a file
// (rewriting bytes inside a file, cutting it shorter, flushing and renaming still work).
#pragma once

#include <cstdint>
#include <filesystem>

namespace FileFaults
{
enum class Op
{
    Write,
    Flush,
    SetLength,
    Rename,
    Any,  // every kind above, counted as one sequence
    Read, // a read of a CreateFile handle (counted on its own, never in Any)
};

// Starts counting the operations on the files whose host path begins with `where` (every file when
// it is empty), from 0: the files inside a folder, one file, or the files of a set whose names begin
// alike (".../roads." for roads.shp, roads.shx and roads.dbf). Nothing fails until FailNth or
// VolumeFullAfter says so.
void Arm(const std::filesystem::path& where = {});
// Stops counting and failing.
void Disarm();
bool IsArmed();

// The nth operation of the kind (from 1, counted since Arm) fails; 0 fails none.
void FailNth(Op op, unsigned n);
// The nth operation of the kind and every one after it fail, as when the card is pulled: the way
// back of the edit fails too. Until Disarm (the card is back).
void FailFrom(Op op, unsigned n);
// From now on the volume takes only this many more bytes of growth.
void VolumeFullAfter(std::uint64_t bytes);
// The power fails at the nth operation (of any kind but a read, from 1, counted since Arm): the
// process ends at once in its place with exit code 137, as ORVA_POWER_CUT makes it end, without
// unwinding or flushing anything. For a test process that runs the operation in a child of its
// own (fork) and reads the files the child left.
void CutPowerAt(unsigned n);

struct Tally
{
    unsigned writes = 0;
    unsigned flushes = 0;
    unsigned setLengths = 0;
    unsigned renames = 0;
    unsigned reads = 0;
    std::uint64_t grown = 0; // bytes that grew files
    unsigned failed = 0;     // operations that were made to fail
    unsigned Total() const { return writes + flushes + setLengths + renames; }
};
// What was counted since Arm.
Tally Counted();

// Holds the switch armed for a scope (a test's), and disarms it at the end.
class Scope
{
public:
    explicit Scope(const std::filesystem::path& where = {}) { Arm(where); }
    ~Scope() { Disarm(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Inside the file layer: the point each operation passes. Returns true when the operation may go
// ahead. For a write, `grow` is how many bytes it adds to the file and `allowed` receives how many
// of its bytes may be written before it fails (all of them when it may go ahead); `diskFull` tells
// which failure it is.
bool Pass(Op op, const std::filesystem::path& file);
bool PassWrite(const std::filesystem::path& file, std::uint64_t count, std::uint64_t grow,
               std::uint64_t& allowed, bool& diskFull);
} // namespace FileFaults
