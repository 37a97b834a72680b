/*
 * Gives a block of bytes from memory or a file: memory is pointed into directly, while a file is
 * read into the caller's buffer, where the next read overwrites it.
 */
#include "formats/ByteSource.h"

#include "formats/ReaderInput.h"

const char* MemorySource::bytesAt(uint64_t offset, size_t, std::vector<char>&) const {
    return bytes_.data() + offset;
}

const char* FileSource::bytesAt(uint64_t offset, size_t count, std::vector<char>& buffer) const {
    // Only ever grows: the buffer is reused block after block.
    if (buffer.size() < count) {
        buffer.resize(count);
    }
    const size_t got = file_.readAt(buffer.data(), count, offset);
    if (got < count) {
        // offset + got is the first byte that could not be read.
        throwReadError(fileName_, byteLocation(static_cast<size_t>(offset + got)), "the file ended while it was read");
    }
    return buffer.data();
}
