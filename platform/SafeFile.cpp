#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Far more names than two savers racing for the same one ever need.
constexpr int nameAttemptLimit = 1000;

std::atomic<unsigned> temporaryCount{0};

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The folder a file of that path lives in, "." for a bare name.
fs::path folderOf(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The file a write through path would reach: path itself, or where its symbolic links lead.
fs::path fileBehind(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
        return path;
    }
    const fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target;
}

// Makes a name just given durable as well. Best effort: some file systems refuse to sync a folder,
// and the file's own bytes are on the disk already.
void syncFolder(const fs::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// A file written under a temporary name in the folder it is meant for; removed again unless it was
// given its name.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        if (!path.empty()) {
            ::unlink(path.c_str());
        }
    }

    // Creates it, empty, with 0666 less the umask. The process id and a count keep the names of
    // savers apart; O_EXCL makes sure no one else's file is opened.
    std::error_code create(const fs::path& folder) {
        for (int attempt = 0; attempt < nameAttemptLimit; ++attempt) {
            const fs::path candidate = folder / (".filumen-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(++temporaryCount) + ".part");
            descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                path = candidate;
                return {};
            }
            if (errno != EEXIST) {
                return lastError();
            }
        }
        return std::make_error_code(std::errc::file_exists);
    }

    // Takes the permission bits of the file it is going to replace, where there is one. Best
    // effort: a file system without permission bits refuses, and the bytes matter more.
    void keepPermissionsOf(const fs::path& replaced) {
        struct stat status {};
        if (::stat(replaced.c_str(), &status) == 0) {
            ::fchmod(descriptor, status.st_mode & 07777);
        }
    }

    // Every byte, through short writes and interruptions; the first failure ends it.
    std::error_code write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
            if (written < 0 && errno != EINTR) {
                return lastError();
            }
            bytes.remove_prefix(written > 0 ? static_cast<size_t>(written) : 0);
        }
        return {};
    }

    // Flushes the bytes to the disk and closes the file; both can report a write that failed late
    // (a full disk behind a cache, a network file system). A file system that cannot sync (EINVAL)
    // has kept nothing back from write.
    std::error_code finish() {
        const std::error_code syncFailure = ::fsync(descriptor) == 0 || errno == EINVAL ? std::error_code{} : lastError();
        const int closed = ::close(descriptor);
        descriptor = -1;
        if (syncFailure) {
            return syncFailure;
        }
        return closed == 0 ? std::error_code{} : lastError();
    }

    // Gives the finished file the name `name`, replacing a file of that name.
    std::error_code replace(const fs::path& name) {
        if (::rename(path.c_str(), name.c_str()) != 0) {
            return lastError();
        }
        path.clear();
        return {};
    }

    // Gives the finished file the name `name` unless some file holds it (file_exists).
    std::error_code claim(const fs::path& name) {
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
            path.clear();
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return lastError();
        }
        // A file system without the flag (NFS, for one) still makes hard links atomically, and a
        // link never replaces; the temporary name goes when this object does.
        return ::link(path.c_str(), name.c_str()) == 0 ? std::error_code{} : lastError();
    }

private:
    fs::path path;
    int descriptor = -1;
};

// Creates the temporary file in folder and writes bytes to it completely.
std::error_code writeTemporary(TemporaryFile& temporary, const fs::path& folder, std::string_view bytes,
                               const fs::path& replaced = {}) {
    if (std::error_code error = temporary.create(folder)) {
        return error;
    }
    if (!replaced.empty()) {
        temporary.keepPermissionsOf(replaced);
    }
    if (std::error_code error = temporary.write(bytes)) {
        return error;
    }
    return temporary.finish();
}

}  // namespace

std::error_code replaceFile(const fs::path& path, std::string_view bytes) {
    const fs::path target = fileBehind(path);
    TemporaryFile temporary;
    if (std::error_code error = writeTemporary(temporary, folderOf(target), bytes, target)) {
        return error;
    }
    if (std::error_code error = temporary.replace(target)) {
        return error;
    }
    syncFolder(folderOf(target));
    return {};
}

std::error_code writeNewFile(const fs::path& folder, const FileNameChoice& nameFor, std::string_view bytes,
                             fs::path& written) {
    TemporaryFile temporary;
    if (std::error_code error = writeTemporary(temporary, folder, bytes)) {
        return error;
    }
    for (int attempt = 1; attempt <= nameAttemptLimit; ++attempt) {
        const fs::path name = folder / nameFor(attempt);
        const std::error_code error = temporary.claim(name);
        if (!error) {
            syncFolder(folderOf(name));
            written = name;
            return {};
        }
        if (error != std::errc::file_exists) {
            return error;
        }
    }
    return std::make_error_code(std::errc::file_exists);
}
