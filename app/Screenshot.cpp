#include "app/Screenshot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "app/DataLoad.h"
#include "platform/ClientArea.h"
#include "platform/SafeFile.h"
#include "render/KeptComposite.h"
#include "render/PictureFile.h"
#include "ui/UserMessages.h"

namespace fs = std::filesystem;

namespace {

bool screenshotRequested = false;

// What most file systems allow, for the rare folder that does not say.
constexpr long usualNameLimit = 255;

std::string timeStamp(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "<stem>-<stamp>.png", "-<attempt>" before ".png" (or the extension given) from the second attempt on, in at most
// nameLimit bytes: the stem is cut where the whole would be longer, never inside a UTF-8 character.
std::string screenshotName(const std::string& stem, const std::string& stamp, int attempt, size_t nameLimit,
                           const char* extension = ".png") {
    const std::string tail = "-" + stamp + (attempt > 1 ? "-" + std::to_string(attempt) : "") + extension;
    size_t kept = std::min(stem.size(), nameLimit > tail.size() ? nameLimit - tail.size() : 0);
    while (kept > 0 && kept < stem.size() && (static_cast<unsigned char>(stem[kept]) & 0xC0) == 0x80) {
        --kept;
    }
    return stem.substr(0, kept) + tail;
}

size_t fileNameLimit(const fs::path& folder) {
    const long folderLimit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return static_cast<size_t>(folderLimit > 0 ? folderLimit : usualNameLimit);
}

std::string datasetStem(const std::string& datasetPath) {
    return datasetPath.empty() ? "filumen" : fs::path(datasetPath).stem().string();
}

// The screenshot's PNG bytes as a new file in folder under the first free screenshot name.
std::error_code saveIn(const fs::path& folder, const std::string& stem, const std::string& stamp,
                       const std::string& png, fs::path& written) {
    const size_t nameLimit = fileNameLimit(folder);
    return writeNewFile(
        folder, [&](int attempt) { return screenshotName(stem, stamp, attempt, nameLimit); }, png, written);
}

// Failures that say the folder takes no new file at all, for which the pictures folder stands in.
bool folderRefusesFiles(const std::error_code& error) {
    return error == std::errc::read_only_file_system || error == std::errc::permission_denied ||
           error == std::errc::operation_not_permitted || error == std::errc::no_such_file_or_directory;
}

// The folder given, in full; the working directory for none.
fs::path fullFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path full = folder.empty() ? fs::current_path(error) : fs::absolute(folder, error);
    return error ? folder : full;
}

// XDG_PICTURES_DIR as user-dirs.dirs sets it: XDG_PICTURES_DIR="$HOME/Pictures", or an absolute
// path in the quotes.
fs::path picturesFolderOfUserDirs(const std::string& home) {
    const std::string configHome = environmentValue("XDG_CONFIG_HOME");
    if (configHome.empty() && home.empty()) {
        return {};
    }
    std::ifstream file((configHome.empty() ? fs::path(home) / ".config" : fs::path(configHome)) / "user-dirs.dirs");
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key, 0) != 0 || line.size() <= key.size() || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0) {
            value = home + value.substr(5);
        }
        return value.rfind('/', 0) == 0 ? fs::path(value) : fs::path();
    }
    return {};
}

}  // namespace

void requestScreenshot() {
    screenshotRequested = true;
}

std::string saveScreenshot(const fs::path& folder, const std::string& datasetPath, const std::vector<uint8_t>& rgba,
                           int32_t width, int32_t height, std::time_t time) {
    std::string png;
    const Result encoded = encodePicturePng(rgba, width, height, png);
    if (!encoded.ok()) {
        return "Screenshot failed: " + encoded.failure;
    }
    const std::string stem = datasetStem(datasetPath);
    const std::string stamp = timeStamp(time);
    const fs::path target = fullFolder(folder);
    fs::path written;
    const std::error_code failure = saveIn(target, stem, stamp, png, written);
    if (!failure) {
        return "Screenshot saved: " + written.string();
    }
    const fs::path pictures = picturesFolder();
    if (!folderRefusesFiles(failure) || pictures.empty() || pictures == target) {
        return "Screenshot failed: " + failure.message();
    }
    const std::error_code picturesFailure = saveIn(pictures, stem, stamp, png, written);
    if (!picturesFailure) {
        return "Screenshot saved: " + written.string();
    }
    return "Screenshot failed: " + failure.message() + " (" + target.string() + "); " + picturesFailure.message() +
           " (" + pictures.string() + ")";
}

fs::path freeSavingPath(const std::string& datasetPath, std::time_t time, const char* extension) {
    fs::path folder = fullFolder(fs::path(datasetPath).parent_path());
    if (::access(folder.c_str(), W_OK) != 0 && !picturesFolder().empty()) {
        folder = picturesFolder();
    }
    const std::string stem = datasetStem(datasetPath);
    const std::string stamp = timeStamp(time);
    for (int attempt = 1;; ++attempt) {
        const fs::path path = folder / screenshotName(stem, stamp, attempt, fileNameLimit(folder), extension);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(path, error))) {
            return path;
        }
    }
}

fs::path picturesFolder() {
    const std::string home = environmentValue("HOME");
    for (const fs::path& candidate : {fs::path(environmentValue("XDG_PICTURES_DIR")), picturesFolderOfUserDirs(home),
                                      fs::path(home)}) {
        std::error_code error;
        if (!candidate.empty() && fs::is_directory(candidate, error)) {
            return fullFolder(candidate);
        }
    }
    return {};
}

void saveRequestedScreenshot(UserMessages& messages) {
    // A picture still being refined holds only a sample of the polylines: the request waits for
    // the frame that completes it, so that the file never shows less than the whole scene.
    if (!screenshotRequested || drawnSceneFraction() < 1.0) {
        return;
    }
    screenshotRequested = false;
    const fs::path directory = fs::path(lastLoadedFile).parent_path();
    messages.report(MessageKind::Screenshot,
                    saveScreenshot(directory, lastLoadedFile, readBackBuffer(clientWidth, clientHeight), clientWidth,
                                   clientHeight, std::time(nullptr)));
}
