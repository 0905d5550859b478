// The program orvafield. Options (before the project name):
//   --display=sdl|headless   the on-screen display (default: on screen when a display exists)
//   --zoom=N                 pixels per handheld pixel on screen
//   --screenshot=FILE.png    run headless, save the screen after --seconds=N (default 5), then quit
// The program's start copies the coordinate-system catalogue ProjCsBD.BIN into the program folder
// of the device root from beside the executable (build folder) or from ../share/orvafield
// (installed layout).
#include "shell/COrvaFieldApp.h"
#include "shell/ShellMain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/Display.h"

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
