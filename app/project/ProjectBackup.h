// The automatic backup of the project file, made by a thread of its own so that the program goes
// on (drawing, logging, editing) while a large project is copied. The copy is the same compacted
// copy as the command's backup, of the file as it stood when the backup began: records written,
// rewritten or cut meanwhile do not reach it (CUdfSnapshot).
#pragma once

#include "core/CString.h"

#include <atomic>
#include <memory>
#include <thread>

class CUdfFile;
class CUdfSnapshot;

class CProjectBackupJob
{
public:
    enum class State
    {
        Running,
        Done,      // the backup file was replaced by the new copy
        Failed,    // the copy or its move to the backup's name failed; the old backup stays
        Cancelled, // given up (Cancel, or the project file was closed meanwhile); the old backup stays
    };

    // Starts the copy of the open project file (on the user-interface thread, between two of its
    // writes); null when there is nothing to copy now (no file open, a group of writes under way).
    static std::unique_ptr<CProjectBackupJob> Start(CUdfFile& file, const CString& backupFolder);
    // Cancels a copy still under way and waits for its thread.
    ~CProjectBackupJob();
    CProjectBackupJob(const CProjectBackupJob&) = delete;
    CProjectBackupJob& operator=(const CProjectBackupJob&) = delete;

    // Running until the thread has ended; then what it came to.
    State Poll() const { return m_state.load(); }
    // Waits for the thread (at once when Poll no longer says Running) and gives how it ended.
    State Wait();
    void Cancel();
    // How far the copy has come, 0 to 100.
    int Percent() const;
    // The project file copied and the backup file's name.
    const CString& ProjectPath() const { return m_strProject; }
    const CString& BackupPath() const { return m_strBackup; }

private:
    CProjectBackupJob() = default;
    void Run();

    std::unique_ptr<CUdfFile> m_pReader; // the copying thread's own file object
    std::shared_ptr<CUdfSnapshot> m_pSnapshot;
    CString m_strProject;
    CString m_strTemp;
    CString m_strBackup;
    std::atomic<State> m_state{State::Running};
    std::thread m_thread;
};
