#pragma once
// A fixture for tests that load files: a fresh folder per test, named after the test and the
// process (so that parallel test runs of other build trees never share it), removed afterwards.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class TestFolder : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        directory = std::filesystem::temp_directory_path() /
                    ("filumen-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
                     std::to_string(::getpid()));
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    // Writes bytes to the file name in the folder and returns its path.
    std::string writeFile(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path path = directory / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path directory;
};
