// Base of every object that stands behind a HANDLE: files, serial ports, events, mutexes,
// threads, heaps. A HANDLE is a pointer to one of these; CloseHandle drops a reference.
// ReadFile and WriteFile dispatch to the object's own Read and Write.
#pragma once

#include "core/WinTypes.h"

#include <atomic>

class CKernelObject
{
public:
    CKernelObject() = default;
    CKernelObject(const CKernelObject&) = delete;
    CKernelObject& operator=(const CKernelObject&) = delete;
    virtual ~CKernelObject() = default;

    // Byte streams (files, ports) override these; other objects refuse them.
    virtual BOOL Read(void* buffer, DWORD toRead, DWORD* read);
    virtual BOOL Write(const void* buffer, DWORD toWrite, DWORD* written);

    void AddRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference and deletes the object with the last one.
    void Release();

private:
    std::atomic<int> m_refs{1};
};

inline HANDLE ToHandle(CKernelObject* object) { return static_cast<HANDLE>(object); }
// The object behind a handle, or null for null and INVALID_HANDLE_VALUE.
CKernelObject* FromHandle(HANDLE handle);

BOOL CloseHandle(HANDLE handle);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
