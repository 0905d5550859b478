// Keeps what the process writes to its standard error stream while the object lives, as a user who
// reads the terminal sees it: the stream's descriptor goes to a temporary file and comes back at
// the end.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = m_file ? ::dup(2) : -1;
        if (m_saved >= 0)
            ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        if (m_saved >= 0)
        {
            ::dup2(m_saved, 2);
            ::close(m_saved);
        }
        if (m_file)
            std::fclose(m_file);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    bool Ok() const { return m_saved >= 0; }

    // Everything written so far.
    std::string Text() const
    {
        std::fflush(stderr);
        std::string text;
        if (!m_file)
            return text;
        char buffer[4096];
        for (off_t at = 0;;)
        {
            const ssize_t n = ::pread(::fileno(m_file), buffer, sizeof buffer, at);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return text;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
};
