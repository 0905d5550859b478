// Shared by the tests of program start and of windows between programs: a private runtime folder
// and device root for the test process (and the programs it starts), with the peer program copied
// into the root as "\peer\ui_peer".
#pragma once

#include "TestPaths.h"
#include "ui/Process.h"

#include "core/Sync.h"
#include "core/tests/RemoveAtExit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace peertest
{

inline const std::filesystem::path& Sandbox()
{
    static const std::filesystem::path dir = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvaP.XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data()) ? pattern : "";
        std::filesystem::create_directories(made / "run");
        std::filesystem::permissions(made / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::create_directories(made / "root" / "peer");
        setenv("XDG_RUNTIME_DIR", (made / "run").c_str(), 1);
        setenv("ORVA_ROOT", (made / "root").c_str(), 1);
        std::filesystem::copy_file(ORVA_UI_PEER, made / "root" / "peer" / "ui_peer",
                                   std::filesystem::copy_options::overwrite_existing);
        RemoveAtExit(made);
        return made;
    }();
    return dir;
}

inline const wchar_t* PeerProgram()
{
    return L"\\peer\\ui_peer";
}

// Waits for a process to end and gives its exit code (0xDEAD when it did not end in time).
inline DWORD WaitExit(HANDLE process, DWORD ms = 20000)
{
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0)
        return 0xDEAD;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

inline HANDLE StartPeer(const std::vector<std::wstring>& args)
{
    std::vector<std::wstring> argv{L"ui_peer"};
    argv.insert(argv.end(), args.begin(), args.end());
    return AfxStartProgram(PeerProgram(), argv, nullptr, nullptr);
}

} // namespace peertest
