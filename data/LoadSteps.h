#pragma once
// The steps that every line-data loader takes the same way (loadLineFile for ".obj" files,
// loadLineDataFile for the others): finding and opening the file, its size, the timing, and
// putting the dataset back when a load is cancelled.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <streambuf>
#include <string>

#include "data/LineDataset.h"

// Throws std::runtime_error "file <fileName> does not exist" when nothing is at path, or
// std::filesystem::filesystem_error ("exists") when the file system refuses the query.
void checkExists(const std::filesystem::path& path, const std::string& fileName);

// A regular file open for reading.
class InputFile {
public:
    // Opens the file at path. Throws std::runtime_error "<fileName> is a directory",
    // "<fileName> is not a regular file" (a named pipe, socket or device) or "failed to load file
    // <fileName>" (no permission, say). The type is checked before the file is opened and again on
    // the opened file, and the file is opened without waiting: opening a named pipe would wait
    // for a writer and freeze the viewer, and opening a device may act on it.
    InputFile(const std::filesystem::path& path, const std::string& fileName);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The size the file had when it was opened.
    uint64_t size() const { return size_; }

    // Reads up to count bytes at the current position into bytes; returns how many were read,
    // fewer only at the end of the file or on a read error.
    size_t read(char* bytes, size_t count);
    // Reads up to count bytes at offset into bytes, leaving the current position alone; returns
    // how many were read, fewer only at the end of the file or on a read error. Several threads
    // may call it at once.
    size_t readAt(char* bytes, size_t count, uint64_t offset) const;

private:
    int descriptor_ = -1;
    uint64_t size_ = 0;
};

// An InputFile as a std::streambuf, for readers that take a std::istream. Reads straight into
// the caller's memory (std::istream::read), without a buffer of its own.
class InputFileBuffer : public std::streambuf {
public:
    explicit InputFileBuffer(InputFile& file) : file_(file) {}

protected:
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    int_type underflow() override;

private:
    InputFile& file_;
    char current_ = 0;  // the character underflow shows
};

float secondsSince(std::chrono::steady_clock::time_point start);

// Runs load on dataset. When it throws LoadCancelled (LineFileReader.h), dataset is put back
// exactly as it was passed in and the exception goes on; any other failure leaves dataset as load
// left it. load must not touch dataset.polylines unless it completes.
void keepDatasetOnCancel(LineDataset& dataset, const std::function<void()>& load);
