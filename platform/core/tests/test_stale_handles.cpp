// Every kind of handle of the platform: once its object is destroyed, a new object of the same kind
// never takes over the old handle, and a call on the old handle fails with ERROR_INVALID_HANDLE.
#include "DeviceRootFixture.h"
#include "core/FileApi.h"
#include "core/Heap.h"
#include "core/Registry.h"
#include "core/Sync.h"
#include "core/Thread.h"

#include <functional>

namespace
{
struct HandleKind
{
    const char* name;
    std::function<void*()> create;
    std::function<void(void*)> destroy;
    // Uses the handle; returns the error of the failed call, or ERROR_SUCCESS when it worked.
    std::function<DWORD(void*)> use;
};

DWORD LastErrorUnless(bool ok)
{
    return ok ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
}

DWORD QuickThread(LPVOID)
{
    return 7;
}

class StaleHandleTest : public DeviceRootTest
{
};
} // namespace

TEST_F(StaleHandleTest, AHandleOfADestroyedObjectNeverReachesANewOne)
{
    MakeFile("a.txt", "abc");
    const HandleKind kinds[] = {
        {"heap", [] { return HeapCreate(0, 0, 0); }, [](void* h) { ASSERT_TRUE(HeapDestroy(h)); },
         [](void* h)
         {
             void* block = HeapAlloc(h, 0, 16);
             if (block)
                 HeapFree(h, 0, block);
             return LastErrorUnless(block != nullptr);
         }},
        {"event", [] { return CreateEvent(nullptr, TRUE, FALSE, nullptr); },
         [](void* h) { ASSERT_TRUE(CloseHandle(h)); }, [](void* h) { return LastErrorUnless(SetEvent(h)); }},
        {"mutex", [] { return CreateMutex(nullptr, FALSE, nullptr); }, [](void* h) { ASSERT_TRUE(CloseHandle(h)); },
         [](void* h)
         {
             const DWORD r = WaitForSingleObject(h, 0);
             if (r == WAIT_OBJECT_0)
                 ReleaseMutex(h);
             return LastErrorUnless(r != WAIT_FAILED);
         }},
        {"thread",
         []
         {
             DWORD id = 0;
             HANDLE t = CreateThread(nullptr, 0, QuickThread, nullptr, 0, &id);
             WaitForSingleObject(t, INFINITE);
             return t;
         },
         [](void* h) { ASSERT_TRUE(CloseHandle(h)); },
         [](void* h)
         {
             DWORD code = 0;
             return LastErrorUnless(GetExitCodeThread(h, &code));
         }},
        {"file",
         [] { return CreateFileW(L"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); },
         [](void* h) { ASSERT_TRUE(CloseHandle(h)); },
         [](void* h) { return LastErrorUnless(GetFileSize(h, nullptr) != INVALID_FILE_SIZE); }},
        {"file search",
         []
         {
             WIN32_FIND_DATAW data;
             return FindFirstFileW(L"\\*", &data);
         },
         [](void* h) { ASSERT_TRUE(FindClose(h)); },
         [](void* h)
         {
             WIN32_FIND_DATAW data;
             // The search may simply be at its end; only a refused handle counts.
             return FindNextFileW(h, &data) || GetLastError() == ERROR_NO_MORE_FILES
                        ? static_cast<DWORD>(ERROR_SUCCESS)
                        : GetLastError();
         }},
        {"registry key",
         []
         {
             HKEY key = nullptr;
             DWORD disposition = 0;
             RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Stale", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition);
             return static_cast<void*>(key);
         },
         [](void* h) { ASSERT_EQ(RegCloseKey(static_cast<HKEY>(h)), ERROR_SUCCESS); },
         [](void* h)
         {
             DWORD value = 1;
             return static_cast<DWORD>(RegSetValueEx(static_cast<HKEY>(h), L"v", 0, REG_DWORD,
                                                     reinterpret_cast<const BYTE*>(&value), sizeof value));
         }},
    };
    for (const HandleKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        void* old = kind.create();
        ASSERT_NE(old, nullptr);
        ASSERT_NE(old, INVALID_HANDLE_VALUE);
        EXPECT_EQ(kind.use(old), static_cast<DWORD>(ERROR_SUCCESS));
        kind.destroy(old);
        // New objects of the same kind, made while the old one's memory is free to come back.
        std::vector<void*> fresh;
        for (int i = 0; i < 8; ++i)
        {
            fresh.push_back(kind.create());
            EXPECT_NE(fresh.back(), old);
        }
        EXPECT_EQ(kind.use(old), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        for (void* h : fresh)
        {
            EXPECT_EQ(kind.use(h), static_cast<DWORD>(ERROR_SUCCESS));
            kind.destroy(h);
        }
    }
    // The process heap made lazily after a heap was destroyed does not take that heap's handle.
    HANDLE heap = HeapCreate(0, 0, 0);
    ASSERT_TRUE(HeapDestroy(heap));
    EXPECT_NE(GetProcessHeap(), heap);
    EXPECT_EQ(HeapAlloc(heap, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
