#include "app/Screenshot.h"

#include <system_error>

#include "app/DataLoad.h"
#include "platform/ClientArea.h"
#include "render/PictureFile.h"
#include "ui/UserMessages.h"

namespace fs = std::filesystem;

namespace {

bool screenshotRequested = false;

std::string timeStamp(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

void requestScreenshot() {
    screenshotRequested = true;
}

fs::path screenshotPath(const fs::path& directory, const std::string& datasetPath, std::time_t time) {
    const std::string stem = datasetPath.empty() ? "filumen" : fs::path(datasetPath).stem().string();
    const std::string base = stem + "-" + timeStamp(time);
    fs::path path = directory / (base + ".png");
    std::error_code error;
    for (int number = 2; fs::exists(path, error); ++number) {
        path = directory / (base + "-" + std::to_string(number) + ".png");
    }
    return path;
}

void saveRequestedScreenshot(UserMessages& messages) {
    if (!screenshotRequested) {
        return;
    }
    screenshotRequested = false;
    const fs::path directory = fs::path(lastLoadedFile).parent_path();
    const fs::path path = screenshotPath(directory, lastLoadedFile, std::time(nullptr));
    const Result written = writePicturePng(path.string(), readBackBuffer(clientWidth, clientHeight), clientWidth, clientHeight);
    if (!written.ok()) {
        messages.report(MessageKind::Screenshot, "Screenshot failed: " + written.failure);
        return;
    }
    // Before any load the name is relative to the working directory; say which one that is.
    std::error_code error;
    const fs::path shown = fs::absolute(path, error);
    messages.report(MessageKind::Screenshot, "Screenshot saved: " + (error ? path : shown).string());
}
