/*
 * Reads directories into sorted listings, moves between directories with fallbacks, and keeps the
 * selected names and the list of places. A change of directory goes from changeDirectory through
 * tryApplyDirectory to applyDirectory, which normalises the path, clears the selection and calls
 * listDirectory. The last two report failure by throwing; their callers here turn the exception
 * into status text. Errors of single items go into skippedCount and firstSkipped instead, and
 * statusLine joins both kinds. A confirmed file is read with getSelected before clearSelected
 * empties the selection.
 */
#include "ui/FileBrowser.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <utility>

#include "ui/DisplayName.h"

namespace fs = std::filesystem;

// Constructed during static initialisation, before main runs, so an exception escaping from here
// could not be caught and would end the program.
FileBrowser fileBrowser(startDirectory());

namespace {

// Only ASCII letters change, whatever the process locale says.
std::string lowercaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

BrowserEntry parentEntry() {
    return BrowserEntry{true, "..", "[D] ..", {}};
}

BrowserEntry makeEntry(const fs::path& name, bool isDirectory) {
    const std::string label = (isDirectory ? "[D] " : "[F] ") + validUtf8(name.native());
    return BrowserEntry{isDirectory, name, label, name.extension()};
}

// The path buttons and the ".." entry work element by element, so "." and ".." elements and a
// trailing separator must not reach currentDirectory.
fs::path normalDirectory(const fs::path& directory) {
    // lexically_normal works on the text alone: "/a/link/.." becomes "/a" even when link points
    // elsewhere. It keeps a trailing separator, so "/home/x/" has no file name and parent_path
    // then gives "/home/x".
    fs::path normal = fs::absolute(directory).lexically_normal();
    if (!normal.has_filename() && normal != normal.root_path()) {
        normal = normal.parent_path();
    }
    return normal;
}

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The mount table escapes blanks and backslashes in mount points as \040, \011, \012, \134.
std::string decodeMountField(const std::string& field) {
    std::string decoded;
    for (size_t i = 0; i < field.size(); ++i) {
        // Requires three digits after the backslash, the first at most 3, so the value fits one
        // byte (\377 is 255). Anything else is copied as it stands.
        const bool isEscape = field[i] == '\\' && i + 3 < field.size() && field[i + 1] <= '3' &&
                              isOctalDigit(field[i + 1]) && isOctalDigit(field[i + 2]) &&
                              isOctalDigit(field[i + 3]);
        if (isEscape) {
            // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank.
            const int code =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            decoded += static_cast<char>(static_cast<unsigned char>(code));
            // With the loop's own step this passes the whole escape, so a decoded backslash is not
            // read again: \134040 gives the text \040, not a blank.
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

// Strictly below base: base itself does not match. The callers end base with '/', without which
// "/mediaother" would count as under "/media".
bool isUnder(const std::string& path, const std::string& base) {
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

// Rethrows the exception to get at its type, so error must not be null; callers pass
// std::current_exception() from inside a handler.
std::string describeError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& described) {
        // The description quotes the path, whose bytes need not be UTF-8.
        return "error: " + validUtf8(described.what());
    } catch (...) {
        return "unknown error";
    }
}

struct Account {
    fs::path home;
    std::string userName;
};

Account currentAccount() {
    Account account;
    // A user without an account entry leaves userName empty, and home too unless HOME supplies it.
    // The fields are copied at once because getpwuid returns storage that a later call may
    // overwrite.
    if (const passwd* entry = getpwuid(getuid())) {
        account.home = entry->pw_dir;
        account.userName = entry->pw_name;
    }
    // A user who set HOME expects "~" to be that directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        account.home = home;
    }
    return account;
}

}  // namespace

std::vector<uint32_t> sortKey(const BrowserEntry& entry) {
    const std::string name = entry.name.string();
    std::vector<uint32_t> key;
    key.reserve(name.size() + 1);
    key.push_back(entry.isDirectory ? 0u : 1u);
    for (const char byte : name) {
        // Doubling leaves an odd slot for each capital: 'a' gives 194, 'A' 130 + 65 = 195, 'b'
        // 196. Byte 0xC3 reads as -61, and -122 stored unsigned is 4294967174, beyond every ASCII
        // key.
        const int c = static_cast<signed char>(byte);
        const bool isUpper = c >= 'A' && c <= 'Z';
        key.push_back(static_cast<uint32_t>(2 * c + (isUpper ? 65 : 0)));
    }
    return key;
}

std::vector<fs::path> mountedVolumes(std::istream& mountTable, const std::string& userName) {
    std::vector<fs::path> volumes;
    std::string line;
    while (std::getline(mountTable, line)) {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        if (!(fields >> device >> mountPoint)) {
            continue;
        }
        // Decoded after the split into fields, since a decoded blank would otherwise cut the mount
        // point in two.
        mountPoint = decodeMountField(mountPoint);
        const bool offered =
            isUnder(mountPoint, "/media/") || mountPoint == "/mnt" ||
            isUnder(mountPoint, "/mnt/") ||
            (!userName.empty() && isUnder(mountPoint, "/run/media/" + userName + "/"));
        if (offered && std::find(volumes.begin(), volumes.end(), mountPoint) == volumes.end()) {
            volumes.emplace_back(mountPoint);
        }
    }
    return volumes;
}

fs::path startDirectory() {
    // The error_code overload reports a removed working directory without throwing.
    std::error_code error;
    fs::path directory = fs::current_path(error);
    return error ? fs::path("/") : directory;
}

FileBrowser::FileBrowser(const fs::path& directory) : defaultDirectory(directory) {
    // defaultDirectory is already set by the initialiser list, as setDirectory needs it for its
    // last fallback.
    setTitle("file browser");
    setDirectory(defaultDirectory);
    refreshPlaces();
}

void FileBrowser::setTitle(const std::string& newTitle) {
    title = newTitle;
    // Dear ImGui hides the text from "##" on but includes it in the identifier, so two browsers
    // with the same title stay apart. A new title also gives a new identifier.
    popupId = title + "##filebrowser_" +
              std::to_string(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)));
}

void FileBrowser::setTypeFilters(const std::vector<std::string>& filters) {
    typeFilters.clear();
    for (const std::string& filter : filters) {
        std::string lowered = lowercaseAscii(filter);
        if (std::find(typeFilters.begin(), typeFilters.end(), lowered) == typeFilters.end()) {
            typeFilters.push_back(std::move(lowered));
        }
    }
    typeFilterIndex = 0;
}

bool FileBrowser::matchesTypeFilter(const fs::path& extension) const {
    if (typeFilterIndex >= typeFilters.size()) {
        return true;
    }
    const std::string lowered = lowercaseAscii(extension.string());
    // Without this early return an empty extension would match the empty part of a filter such as
    // ".obj;".
    if (lowered.empty()) {
        return false;
    }
    const std::string& filter = typeFilters[typeFilterIndex];
    // For ".obj;.vtk" the parts are [0, 4) and [5, 9); start then becomes 10, past the size of 9,
    // and the loop ends. The clamp to size handles the last part, where find returns npos.
    for (size_t start = 0; start <= filter.size();) {
        const size_t end = std::min(filter.find(';', start), filter.size());
        if (filter.compare(start, end - start, lowered) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void FileBrowser::listDirectory() {
    // Reset before the directory is opened and filled after the loop, so an exception midway
    // leaves no partial listing.
    entries.assign(1, parentEntry());
    skippedCount = 0;
    firstSkipped.clear();
    uint32_t skipped = 0;
    std::string firstSkippedItem;
    std::vector<std::pair<std::vector<uint32_t>, BrowserEntry>> keyed;
    for (const fs::directory_entry& item : fs::directory_iterator(currentDirectory)) {
        std::error_code error;
        const fs::file_status status = fs::status(item.path(), error);
        // A broken link (or an item removed meanwhile) is nothing to open: left out silently.
        if (status.type() == fs::file_type::not_found) {
            continue;
        }
        // Tested after not_found, because status may set error for a missing item as well.
        if (error) {
            if (skipped++ == 0) {
                firstSkippedItem =
                    validUtf8(item.path().filename().native()) + " (" + error.message() + ")";
            }
            continue;
        }
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
            continue;
        }
        BrowserEntry entry = makeEntry(item.path().filename(), fs::is_directory(status));
        // std::move is a mere cast here; the entry is moved inside emplace_back, after sortKey has
        // read it.
        keyed.emplace_back(sortKey(entry), std::move(entry));
    }
    // Names are distinct and the key mapping is one-to-one, so keys never tie.
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, entry] : keyed) {
        entries.push_back(std::move(entry));
    }
    skippedCount = skipped;
    firstSkipped = std::move(firstSkippedItem);
}

void FileBrowser::applyDirectory(const fs::path& directory) {
    currentDirectory = normalDirectory(directory);
    // The selection holds bare names that mean nothing in another directory. It is cleared before
    // the listing, which may throw.
    selection.clear();
    listDirectory();
}

bool FileBrowser::tryApplyDirectory(const fs::path& directory) {
    try {
        applyDirectory(directory);
        return true;
    } catch (...) {
        statusText = describeError(std::current_exception());
        return false;
    }
}

bool FileBrowser::changeDirectory(const fs::path& target, const fs::path& fallback) {
    if (tryApplyDirectory(target)) {
        return true;
    }
    // A failed fallback overwrites statusText. When a later attempt succeeds, the reason the
    // target failed is put back, and the result is still false.
    const std::string targetError = statusText;
    const bool fellBack = fallback != defaultDirectory && tryApplyDirectory(fallback);
    if (fellBack || tryApplyDirectory(defaultDirectory)) {
        statusText = targetError;
    }
    return false;
}

bool FileBrowser::setDirectory(const fs::path& directory) {
    // A copy, because changeDirectory takes references and applyDirectory overwrites
    // currentDirectory before the fallback is used.
    const fs::path before = currentDirectory;
    return changeDirectory(directory, before);
}

void FileBrowser::refresh() {
    try {
        listDirectory();
    } catch (...) {
        statusText = describeError(std::current_exception());
    }
    // After a failed listing entries hold just "..", so selected file names are dropped then too.
    for (auto name = selection.begin(); name != selection.end();) {
        const bool listed =
            std::any_of(entries.begin(), entries.end(),
                        [&](const BrowserEntry& entry) { return entry.name == *name; });
        name = listed ? std::next(name) : selection.erase(name);
    }
}

void FileBrowser::open() {
    std::string listingError;
    try {
        // Called directly, without a fallback: a directory that cannot be read stays the current
        // one.
        listDirectory();
    } catch (...) {
        listingError = describeError(std::current_exception());
    }
    selection.clear();
    confirmed = false;
    statusText = listingError;
    openRequested = true;
}

std::string FileBrowser::statusLine() const {
    std::string line = statusText;
    if (skippedCount == 0) {
        return line;
    }
    if (!line.empty()) {
        line += '\n';
    }
    line += skippedCount == 1 ? "1 item cannot be examined and is not listed: "
                              : std::to_string(skippedCount) +
                                    " items cannot be examined and are not listed; the first: ";
    return line + firstSkipped;
}

bool FileBrowser::hasSelected() const {
    return confirmed;
}

fs::path FileBrowser::getSelected() const {
    // The set is ordered by path, so with several names this is the smallest, not the one picked
    // first.
    return selection.empty() ? currentDirectory : currentDirectory / *selection.begin();
}

void FileBrowser::clearSelected() {
    selection.clear();
    confirmed = false;
}

void FileBrowser::refreshPlaces() {
    const Account account = currentAccount();
    places.assign(1, Place{"/", "/"});
    std::vector<Place> candidates;
    if (!account.home.empty()) {
        candidates.push_back(Place{normalDirectory(account.home), "~"});
    }
    // If the table cannot be opened, the reading loop ends at once and no volumes are added.
    std::ifstream mountTable("/proc/self/mounts");
    for (const fs::path& volume : mountedVolumes(mountTable, account.userName)) {
        candidates.push_back(Place{volume, validUtf8(volume.filename().native())});
    }
    for (const Place& candidate : candidates) {
        std::error_code error;
        // Volumes of other users are in the mount table too, but cannot be entered.
        const bool usable = fs::is_directory(candidate.directory, error);
        // Compares with places already accepted, so a home directory of "/" adds no "~" entry, and
        // a volume mounted on the home directory keeps the label "~", whose candidate comes first.
        const bool known = std::any_of(places.begin(), places.end(), [&](const Place& place) {
            return place.directory == candidate.directory;
        });
        if (usable && !known) {
            places.push_back(candidate);
        }
    }
}
