// A fresh, empty device root for each test: ORVA_ROOT points at a new temporary folder, the
// registry store is reloaded from it, and the folder is removed afterwards (the previous
// ORVA_ROOT comes back).
#pragma once

#include "core/DevicePath.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class DeviceRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-core-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const char* previous = std::getenv("ORVA_ROOT");
        m_hadRoot = previous != nullptr;
        m_previousRoot = previous ? previous : "";
        m_root = pattern;
        setenv("ORVA_ROOT", m_root.c_str(), 1);
        RegReloadStore();
        m_root = DevicePath::Root();
    }

    void TearDown() override
    {
        RegReloadStore();
        std::error_code ec;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_root, ec);
        if (m_hadRoot)
            setenv("ORVA_ROOT", m_previousRoot.c_str(), 1);
        else
            unsetenv("ORVA_ROOT");
        RegReloadStore();
    }

    // Writes a host file below the root (folders created as needed).
    void MakeFile(const std::string& relative, const std::string& content = "x")
    {
        const std::filesystem::path path = m_root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::string ReadHost(const std::string& relative) const
    {
        std::ifstream in(m_root / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path m_root;

private:
    bool m_hadRoot = false;
    std::string m_previousRoot;
};
