// Runs the program: constructs the application object, connects the program's services and
// enters the framework's entry point. A screenshot run saves the screen after the given time and
// closes the program; it answers every modal window with Cancel so that it never waits for input.
#pragma once

#include <memory>
#include <string>

class COrvaFieldApp;

struct ShellRunOptions
{
    std::string display; // "sdl", "headless", or empty: on screen when a display exists
    int zoom = 1;
    std::string screenshot;
    double seconds = 5.0;
};

int RunOrvaField(int argc, char** argv, const ShellRunOptions& options);
void InstallShellServices();
// Ends an application object that was run inside another process (without the framework's entry
// point): closes its documents and main window, lets go of its window class and deletes it.
void EndEmbeddedProgram(std::unique_ptr<COrvaFieldApp>& app);
