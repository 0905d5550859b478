#include "project/ProjectBackup.h"

#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/Time.h"
#include "foundation/FileHelpers.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFile.h"

#include <cstdint>
#include <system_error>

std::unique_ptr<CProjectBackupJob> CProjectBackupJob::Start(CUdfFile& file, const CString& backupFolder)
{
    if (!file.IsOpen())
        return nullptr;
    std::unique_ptr<CProjectBackupJob> job(new CProjectBackupJob);
    // The reader is made here: making a project file object asks the program's services, which
    // belong to this thread; the copying thread only reads and writes files with it.
    job->m_pReader = std::make_unique<CUdfFile>();
    job->m_pSnapshot = file.BeginSnapshot();
    if (!job->m_pSnapshot)
        return nullptr;
    job->m_strProject = file.m_strPath;
    CString temp;
    temp.Format(L"~orva%lu_%u.tmp", static_cast<unsigned long>(GetTickCount()),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(job.get()) & 0xFFFF));
    job->m_strTemp = JoinFolderPath(backupFolder, temp);
    job->m_strBackup = JoinFolderPath(backupFolder, GetFileTitleFromPath(file.m_strPath) + L"_BACKUP.UDF");
    try
    {
        job->m_thread = std::thread([raw = job.get()] { raw->Run(); });
    }
    catch (const std::system_error&)
    {
        job->m_pSnapshot->Cancel();
        return nullptr;
    }
    return job;
}

CProjectBackupJob::~CProjectBackupJob()
{
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void CProjectBackupJob::Cancel()
{
    if (m_pSnapshot)
        m_pSnapshot->Cancel();
}

int CProjectBackupJob::Percent() const
{
    return m_pSnapshot ? m_pSnapshot->PercentRead() : 0;
}

CProjectBackupJob::State CProjectBackupJob::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
    // The reader is closed here, on the thread that made it.
    m_pReader.reset();
    return m_state.load();
}

void CProjectBackupJob::Run()
{
    bool copied = m_pReader->OpenSnapshot(m_strProject, m_pSnapshot) && m_pReader->CopyRecordsTo(m_strTemp, 0);
    const int error = m_pReader->GetError();
    copied = copied && (error == UDF_ERROR_NONE || error == UDF_ERROR_NORMAL_EOF);
    // A file opened only for reading loses nothing when its close fails.
    static_cast<void>(m_pReader->Close());
    // Every read of a whole copy came before any cancel, so a copy made whole is kept even when
    // the project was closed since. The new copy is synced and replaces the old backup in one
    // rename, so that an interrupted backup always leaves the previous backup or the new one whole.
    const bool cancelled = !copied && m_pSnapshot->Cancelled();
    const bool done = copied && DurableFile::Commit(m_strTemp, m_strBackup);
    if (!done)
        DeleteFile(m_strTemp);
    m_pSnapshot->Cancel(); // the owner's handle need keep nothing more for it
    m_state.store(done ? State::Done : cancelled ? State::Cancelled : State::Failed);
}
