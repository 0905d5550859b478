// The program orvafield. Options (before the project name):
//   --display=sdl|headless   the on-screen display (default: on screen when a display exists)
//   --zoom=N                 pixels per handheld pixel on screen
//   --screenshot=FILE.png    run headless, save the screen after --seconds=N (default 5), then quit
// The coordinate-system catalogue ProjCsBD.BIN is copied into the program folder of the device
// root from beside the executable (build folder) or from ../share/orvafield (installed layout).
#include "shell/COrvaFieldApp.h"
#include "shell/ShellMain.h"

#include "core/DevicePath.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/Display.h"

namespace
{
void InstallCatalogue(const char* argv0)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(argv0, ec);
    const fs::path dir = exe.parent_path();
    const fs::path candidates[] = {dir / "ProjCsBD.BIN", dir.parent_path() / "ProjCsBD.BIN",
                                   dir.parent_path() / "share" / "orvafield" / "ProjCsBD.BIN"};
    fs::path target;
    if (!DevicePath::ToHost(L"\\Program Files\\orvafield\\ProjCsBD.BIN", target))
        return;
    for (const fs::path& c : candidates)
    {
        if (!fs::is_regular_file(c, ec))
            continue;
        if (fs::exists(target, ec) && fs::file_size(target, ec) == fs::file_size(c, ec))
            return;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(c, target, fs::copy_options::overwrite_existing, ec);
        return;
    }
}
} // namespace

int main(int argc, char** argv)
{
    ShellRunOptions options;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a.rfind("--display=", 0) == 0)
            options.display = a.substr(10);
        else if (a.rfind("--zoom=", 0) == 0)
            options.zoom = std::atoi(a.c_str() + 7);
        else if (a.rfind("--screenshot=", 0) == 0)
            options.screenshot = a.substr(13);
        else if (a.rfind("--seconds=", 0) == 0)
            options.seconds = std::atof(a.c_str() + 10);
        else
            rest.push_back(argv[i]);
    }
    InstallCatalogue(argv[0]);
    // A screenshot run is always headless; otherwise the display is chosen by the option, or
    // the screen when one exists.
    if (options.screenshot.empty() && options.display != "headless")
    {
        const bool asked = options.display == "sdl";
        if (!AfxStartDisplay(asked ? "sdl" : nullptr, options.zoom > 0 ? options.zoom : 1) && asked)
            std::fprintf(stderr, "orvafield: no display could be opened; running headless\n");
    }
    const int code = RunOrvaField(static_cast<int>(rest.size()), rest.data(), options);
    AfxStopDisplay();
    return code;
}
