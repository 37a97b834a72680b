#pragma once
// Where a binary reader's bytes come from: a string in memory, or an open file read at offsets
// into buffers the reader reuses, so that the file is never held whole.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/LoadSteps.h"

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // The count bytes at offset (within size()). A file source reads them into buffer, which only
    // ever grows, and throws "<file>: byte N: the file ended while it was read" when the file
    // shrank; a memory source points into its bytes. Several threads may call it at once, each
    // with its own buffer.
    virtual const char* bytesAt(uint64_t offset, size_t count, std::vector<char>& buffer) const = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    const char* bytesAt(uint64_t offset, size_t count, std::vector<char>& buffer) const override;

private:
    std::string_view bytes_;
};

class FileSource : public ByteSource {
public:
    // Both must outlive the source.
    FileSource(const InputFile& file, const std::string& fileName) : file_(file), fileName_(fileName) {}
    uint64_t size() const override { return file_.size(); }
    const char* bytesAt(uint64_t offset, size_t count, std::vector<char>& buffer) const override;

private:
    const InputFile& file_;
    const std::string& fileName_;
};
