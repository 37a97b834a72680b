#pragma once
// Files written so that no one ever finds a partial one under their name: the bytes go to a
// temporary file in the same folder (".filumen-<process>-<n>.part"), every write is checked, the
// file is flushed to the disk (fsync) and closed, and only then does it get its name. When
// anything fails, the temporary file is removed and the reason returned; the name is untouched.
// A crash meanwhile may leave the temporary file behind, never a damaged file under the name.
// Safe to call from several threads and processes at once.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

// Replaces the file at path with bytes, or creates it. Where path is a symbolic link, the file it
// points to is replaced and the link stays; an existing file keeps its permission bits, a new one
// gets 0666 less the umask. Empty on success, else the reason (errno's error code).
std::error_code replaceFile(const std::filesystem::path& path, std::string_view bytes);

// The name a new file takes on its attempt-th try (1, 2, ...), for writeNewFile.
using FileNameChoice = std::function<std::string(int attempt)>;

// Writes bytes to a new file in folder under the first of nameFor(1), nameFor(2), ... that no file
// holds, and sets written to its path (folder / name). Never replaces a file, even one that another
// thread or process creates meanwhile: the name is claimed atomically (renameat2 without
// replacement, or a hard link where the file system lacks that). Empty on success, else the
// reason; file_exists after 1000 names taken.
std::error_code writeNewFile(const std::filesystem::path& folder, const FileNameChoice& nameFor, std::string_view bytes,
                             std::filesystem::path& written);
