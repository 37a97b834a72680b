// Screenshots in the running viewer. "Save Screenshot As" and "Record Turntable": the tiles and
// movie frames are drawn one per window frame, the files are saved next to the data, and Cancel
// leaves none. F12 while the picture is still being refined saves the whole picture.
#include "tests/app/ShellFixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "app/Frame.h"
#include "app/PictureRecording.h"
#include "render/KeptComposite.h"
#include "tests/tools/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;

struct SavedPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

SavedPicture readPng(const fs::path& path) {
    SavedPicture picture;
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels != nullptr) {
        picture.rgb.assign(pixels, pixels + size_t(picture.width) * picture.height * 3);
        stbi_image_free(pixels);
    }
    return picture;
}

int differingPixels(const SavedPicture& one, const SavedPicture& other) {
    if (one.rgb.size() != other.rgb.size())
        return -1;
    int differing = 0;
    for (size_t pixel = 0; pixel < one.rgb.size(); pixel += 3)
        differing += std::equal(&one.rgb[pixel], &one.rgb[pixel] + 3, &other.rgb[pixel]) ? 0 : 1;
    return differing;
}

// The files in folder with the extension, sorted.
std::vector<fs::path> filesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == extension)
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

size_t fileCount(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Frames until the picture under way is done; the longest time one frame took, in milliseconds.
double runFramesUntilPictureDone() {
    double longestMs = 0.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (pictureRecordingProgress() && std::chrono::steady_clock::now() < deadline) {
        const auto start = std::chrono::steady_clock::now();
        processPendingEvents();
        runFrame();
        longestMs = std::max(longestMs,
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_FALSE(pictureRecordingProgress()) << "the picture was not done in time";
    return longestMs;
}

UserRequest screenshotOfSize(int32_t width, int32_t height) {
    UserRequest request;
    request.action = UserAction::SaveScreenshotAs;
    request.width = width;
    request.height = height;
    return request;
}

UserRequest turntable(float seconds, int32_t framesPerSecond) {
    UserRequest request;
    request.action = UserAction::RecordTurntable;
    request.seconds = seconds;
    request.framesPerSecond = framesPerSecond;
    return request;
}

class PictureRecordingTest : public ShellTest {
protected:
    void loadBundle() {
        fs::copy_file(fs::path(FILUMEN_SAMPLES) / "bundle.obj", data.path / "bundle.obj");
        act(fileRequest(UserAction::LoadFile, data.path / "bundle.obj"));
        ASSERT_TRUE(runFramesUntilLoaded());
        // Framed by the user: the view no longer follows the tool box's width, which the
        // messages change.
        act(actionRequest(UserAction::FrameScene));
        runFrame();
    }
    ScratchFolder data{"filumen_picture_recording"};
};

// A screenshot at the window's size, drawn in tiles over several frames, is the F12 screenshot
// (but for the rounding of a few edge pixels); at twice and four times the size and at a size of another shape it is a PNG of
// that size; each is named like every screenshot.
TEST_F(PictureRecordingTest, SaveScreenshotAsWritesAPngOfTheSizeAsked) {
    loadBundle();
    act(actionRequest(UserAction::SaveScreenshot));
    runFrame();
    const std::vector<fs::path> shown = filesWithExtension(data.path, ".png");
    ASSERT_EQ(shown.size(), 1u) << userMessages.last(MessageKind::Screenshot);
    const SavedPicture window = readPng(shown[0]);
    fs::remove(shown[0]);

    struct Case {
        int32_t width, height;
        size_t tiles;
    };
    for (const Case& test : {Case{1024, 768, 48}, Case{2048, 1536, 192}, Case{4096, 3072, 768}, Case{1500, 400, 48}}) {
        act(screenshotOfSize(test.width, test.height));
        ASSERT_TRUE(pictureRecordingProgress());
        EXPECT_EQ(pictureRecordingProgress()->total, test.tiles);
        runFramesUntilPictureDone();
        const std::vector<fs::path> saved = filesWithExtension(data.path, ".png");
        ASSERT_EQ(saved.size(), 1u) << userMessages.last(MessageKind::Screenshot);
        EXPECT_EQ(userMessages.last(MessageKind::Screenshot), "Screenshot saved: " + saved[0].string());
        EXPECT_EQ(saved[0].filename().string().rfind("bundle-", 0), 0u) << saved[0];
        const SavedPicture picture = readPng(saved[0]);
        EXPECT_EQ(picture.width, test.width);
        EXPECT_EQ(picture.height, test.height);
        if (test.width == 1024 && test.height == 768) {
            // The window and an offscreen target round a tube edge exactly on a pixel centre to
            // opposite sides (the GL draws into them upside down to each other), so some pixels
            // on edges differ; a tile out of place or another view would change far more.
            EXPECT_LE(differingPixels(picture, window), 1024 * 768 / 1000) << "the 1x picture is the window's";
        }
        fs::remove(saved[0]);
    }
    EXPECT_EQ(fileCount(data.path), 1u) << "only the data stay";
}

// seconds x frames per second frames at the window's size, H.264 that ffprobe reads; the window's
// frames go on meanwhile (the longest is printed, not asserted).
TEST_F(PictureRecordingTest, RecordTurntableWritesTheMovieFrameByFrame) {
    loadBundle();
    act(turntable(1.0f, 12));
    ASSERT_TRUE(pictureRecordingProgress());
    EXPECT_EQ(pictureRecordingProgress()->total, 12u);
    const double longestFrameMs = runFramesUntilPictureDone();
    std::printf("longest window frame while recording at %d x %d: %.1f ms\n", clientWidth, clientHeight,
                longestFrameMs);
    const std::vector<fs::path> movies = filesWithExtension(data.path, ".mp4");
    ASSERT_EQ(movies.size(), 1u) << userMessages.last(MessageKind::Screenshot);
    EXPECT_EQ(userMessages.last(MessageKind::Screenshot), "Turntable saved: " + movies[0].string());
    EXPECT_EQ(movies[0].filename().string().rfind("bundle-", 0), 0u) << movies[0];
    const ProgramResult probe = runProgram(
        "/usr/bin/ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                             "stream=codec_name,nb_read_frames,width,height", "-of", "csv=p=0", movies[0].string()});
    ASSERT_EQ(probe.exitStatus, 0) << probe.err;
    EXPECT_EQ(probe.out, "h264,1024,768,12\n");
    EXPECT_EQ(fileCount(data.path), 2u) << "the data and the movie, nothing else";
}

// F12 right after a camera move, while the window is still refining its picture, alone and while
// "Save Screenshot As" draws its tiles: the PNG is the whole picture, byte for byte what F12 saves
// at rest (with the tiles, also the first read-back after a tile's own target was read). With a
// budget of 1 ms the sample's 150 polylines take some ten frames.
TEST_F(PictureRecordingTest, F12WhileThePictureIsRefinedSavesTheWholePicture) {
    renderSettings.frameBudget = 1.0f;
    loadBundle();
    for (int frame = 0; frame < 1000 && drawnSceneFraction() < 1.0; ++frame)
        runFrame();
    act(actionRequest(UserAction::SaveScreenshot));
    runFrame();
    const std::vector<fs::path> atRest = filesWithExtension(data.path, ".png");
    ASSERT_EQ(atRest.size(), 1u) << userMessages.last(MessageKind::Screenshot);
    const SavedPicture whole = readPng(atRest[0]);
    fs::remove(atRest[0]);

    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "while a picture is recorded" : "alone");
        if (recording)
            act(screenshotOfSize(4096, 3072));
        const Float4 rest = flyCamera.position;
        flyCamera.position.x += 0.05f;
        runFrame();
        flyCamera.position = rest;
        runFrame();
        ASSERT_LT(drawnSceneFraction(), 1.0) << "the picture is being refined";
        act(actionRequest(UserAction::SaveScreenshot));
        std::vector<fs::path> saved;
        for (int frame = 0; frame < 400 && saved.empty(); ++frame) {
            runFrame();
            saved = filesWithExtension(data.path, ".png");
        }
        ASSERT_EQ(saved.size(), 1u) << userMessages.last(MessageKind::Screenshot);
        EXPECT_EQ(userMessages.last(MessageKind::Screenshot), "Screenshot saved: " + saved[0].string());
        EXPECT_EQ(pictureRecordingProgress().has_value(), recording) << "the recording goes on afterwards";
        const SavedPicture picture = readPng(saved[0]);
        EXPECT_TRUE(picture.rgb == whole.rgb) << differingPixels(picture, whole) << " pixels differ";
        fs::remove(saved[0]);
        act(actionRequest(UserAction::CancelPicture));
    }
}

// Cancel, halfway through a movie or a large screenshot, leaves no file, partial or temporary,
// and the next picture can start.
TEST_F(PictureRecordingTest, CancelLeavesNoFile) {
    loadBundle();
    for (const UserRequest& start : {turntable(2.0f, 10), screenshotOfSize(4096, 3072)}) {
        act(start);
        for (int frame = 0; frame < 400 && pictureRecordingProgress() && pictureRecordingProgress()->done < 2; ++frame)
            runFrame();
        ASSERT_TRUE(pictureRecordingProgress());
        EXPECT_EQ(pictureRecordingProgress()->done, 2u);
        act(actionRequest(UserAction::CancelPicture));
        EXPECT_FALSE(pictureRecordingProgress());
        for (int frame = 0; frame < 3; ++frame)
            runFrame();
        EXPECT_EQ(fileCount(data.path), 1u) << "only the data stay";
    }
}

}  // namespace
