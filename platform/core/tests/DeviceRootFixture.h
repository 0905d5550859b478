// A fresh, empty device root for each test: ORVA_ROOT points at a new temporary folder, the
// registry store is reloaded from it, and the folder is removed afterwards.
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
};
