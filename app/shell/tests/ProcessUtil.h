// Real processes for the shell's tests: the program and the demo-root tool started with their
// own device root and their own private runtime folder (so that single-instance locks and
// published windows of other runs do not meet), with stderr kept in a file.
#pragma once

#include "TestPaths.h"
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

struct ChildEnv
{
    std::string root;    // ORVA_ROOT
    std::string runtime; // XDG_RUNTIME_DIR (mode 0700)
};

inline ChildEnv MakeChildEnv(const std::string& name)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("orva-shell-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "root");
    fs::create_directories(base / "run");
    ::chmod((base / "run").c_str(), 0700);
    return {(base / "root").string(), (base / "run").string()};
}

// Removes what a child environment left (its device root and runtime folder).
inline void RemoveChildEnv(const ChildEnv& env)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(env.runtime).parent_path(), ec);
}

class Child
{
public:
    // extraEnv: more NAME=value entries for the child only (e.g. its X display).
    Child(const ChildEnv& env, const std::vector<std::string>& args, const std::string& errFile,
          const std::vector<std::string>& extraEnv = {})
    {
        std::vector<std::string> envs;
        for (char** e = environ; *e; ++e)
        {
            const std::string s = *e;
            if (s.rfind("ORVA_ROOT=", 0) != 0 && s.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                envs.push_back(s);
        }
        envs.push_back("ORVA_ROOT=" + env.root);
        envs.push_back("XDG_RUNTIME_DIR=" + env.runtime);
        envs.insert(envs.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp, argv;
        for (auto& s : envs)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        m_args = args;
        for (auto& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        m_ok = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (m_ok && !m_done)
        {
            ::kill(m_pid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    bool Started() const { return m_ok; }
    pid_t Pid() const { return m_pid; }
    // The exit code, or -1 when it did not end in time (or ended by a signal).
    int Wait(std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_done)
        {
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid)
            {
                m_done = true;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return m_code;
    }

private:
    std::vector<std::string> m_args;
    pid_t m_pid = 0;
    bool m_ok = false;
    bool m_done = false;
    int m_code = -1;
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Prepares the demo device root (project, feature codes, GPS emulation log) with the project's tool.
inline bool MakeDemoRoot(const ChildEnv& env, const std::string& name)
{
    Child tool(env, {ORVA_DEMO_ROOT_EXE}, "/tmp/orva-shell-" + name + "-demo.err");
    return tool.Started() && tool.Wait(std::chrono::seconds(120)) == 0;
}
