/*
 * Gets line files open for reading, feeds their bytes to loaders, times loads and rolls back a
 * cancelled one. An InputFile owns one descriptor from constructor to destructor. read and the
 * stream wrapper InputFileBuffer advance that descriptor's shared position, so mixing them on one
 * file interleaves their bytes, while readAt passes its own offset and disturbs neither. Failures
 * to open are thrown, but failures while reading only show as a short count.
 */
#include "data/LoadSteps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "data/LineFileReader.h"

namespace fs = std::filesystem;

namespace {

// The message for a file that is not a regular one; empty for a regular file.
std::string typeFailure(bool directory, bool regular, const std::string& fileName) {
    // Tested first, because a directory is not a regular file either and would get the vaguer
    // message.
    if (directory) {
        return fileName + " is a directory";
    }
    return regular ? std::string() : fileName + " is not a regular file";
}

void throwIfNotRegular(bool directory, bool regular, const std::string& fileName) {
    const std::string failure = typeFailure(directory, regular, fileName);
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
}

}  // namespace

void checkExists(const fs::path& path, const std::string& fileName) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Must come before the error test: a missing path may set the error code as well, and would
    // then be reported as a refused query.
    if (status.type() == fs::file_type::not_found) {
        throw std::runtime_error("file " + fileName + " does not exist");
    }
    if (error) {
        throw fs::filesystem_error("exists", path, error);
    }
}

InputFile::InputFile(const fs::path& path, const std::string& fileName) {
    std::error_code error;
    const fs::file_type type = fs::status(path, error).type();
    // A failed query throws nothing here; the open below then decides the outcome.
    if (!error) {
        throwIfNotRegular(type == fs::file_type::directory, type == fs::file_type::regular, fileName);
    }
    // The file may have been replaced since: the opened one is checked once more.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) {
        throw std::runtime_error("failed to load file " + fileName);
    }
    struct stat opened {};
    // The destructor does not run when a constructor throws, so each failure from here on closes
    // the descriptor itself.
    if (::fstat(descriptor_, &opened) != 0) {
        ::close(descriptor_);
        throw std::runtime_error("failed to load file " + fileName);
    }
    const std::string failure = typeFailure(S_ISDIR(opened.st_mode), S_ISREG(opened.st_mode), fileName);
    if (!failure.empty()) {
        ::close(descriptor_);
        throw std::runtime_error(failure);
    }
    // Reads from a regular file never wait anyway; without the flag they need no second look.
    ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<uint64_t>(opened.st_size);
}

InputFile::~InputFile() {
    ::close(descriptor_);
}

size_t InputFile::read(char* bytes, size_t count) {
    size_t done = 0;
    // One system call may deliver fewer bytes than asked, so the loop goes on until count is
    // reached.
    while (done < count) {
        const ssize_t got = ::read(descriptor_, bytes + done, count - done);
        // A signal arrived before any byte was transferred; the same request is simply repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t InputFile::readAt(char* bytes, size_t count, uint64_t offset) const {
    size_t done = 0;
    while (done < count) {
        // The offset moves with the bytes already stored: after 4096 bytes from offset 100, the
        // next call reads from 4196.
        const ssize_t got = ::pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

std::streamsize InputFileBuffer::xsgetn(char* bytes, std::streamsize count) {
    if (count <= 0) {
        return 0;
    }
    std::streamsize done = 0;
    // A character underflow showed but nobody took comes first.
    if (gptr() != nullptr && gptr() < egptr()) {
        bytes[done++] = *gptr();
        // Empties the one-character get area, so that the character is not delivered twice.
        gbump(1);
    }
    return done + static_cast<std::streamsize>(file_.read(bytes + done, static_cast<size_t>(count - done)));
}

// Takes one character from the file and shows it as the whole get area. The file position is then
// already past it, which is why xsgetn has to hand it over before reading on.
InputFileBuffer::int_type InputFileBuffer::underflow() {
    if (file_.read(&current_, 1) == 0) {
        return traits_type::eof();
    }
    setg(&current_, &current_, &current_ + 1);
    return traits_type::to_int_type(current_);
}

float secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    return static_cast<float>(static_cast<double>(elapsed.count()) * 1e-9);
}

void keepDatasetOnCancel(LineDataset& dataset, const std::function<void()>& load) {
    // Everything but the polylines, which a cancelled load never touches, is copied for a
    // cancellation to put back.
    PolylineList polylines = std::move(dataset.polylines);
    // Copied while the polylines are moved out, so the copy holds an empty list instead of
    // duplicating every vertex.
    LineDataset before = dataset;
    dataset.polylines = std::move(polylines);
    try {
        load();
    } catch (const LoadCancelled&) {
        // The polylines go into the copy first; otherwise the assignment below would replace them
        // with its empty list.
        before.polylines = std::move(dataset.polylines);
        dataset = std::move(before);
        throw;
    }
}
