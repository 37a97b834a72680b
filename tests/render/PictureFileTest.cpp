// The PNG writer the viewer's screenshots and filumen-render share: a file on disk is a complete
// picture or the one it was before, and a failed write is never reported as done.
#include "render/PictureFile.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/data/TestFolder.h"
#include "tests/platform/FileSizeLimit.h"
#include "tests/render/PictureCheck.h"
#include "tests/tools/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;

using PictureFileTest = TestFolder;

// File names without their folder. The set makes a comparison independent of the order in which
// the iterator visits the entries, so a test can check the whole content of a folder and notice
// leftovers.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(PictureFileTest, AFileIsReplacedOnlyByACompletePicture) {
    const fs::path out = directory / "out.png";
    const std::vector<uint8_t> before = noisePixels(64, 64, 1);
    ASSERT_TRUE(writePicturePng(out.string(), before, 64, 64).ok());
    expectPngOf(out, before, 64, 64);

    // Noise of another size and seed, so the two pictures cannot pass for each other. Its 128 x
    // 128 x 3 = 49152 bytes of colour compress badly and far exceed the 8192 byte limit below.
    const std::vector<uint8_t> after = noisePixels(128, 128, 2);
    // Declared outside the block because the limit must be gone again before the write further
    // down, which has to succeed.
    Result failed;
    {
        const FileSizeLimit limit(8192);
        failed = writePicturePng(out.string(), after, 128, 128);
    }
    EXPECT_EQ(failed.failure, "cannot write " + out.string() + ": File too large");
    expectPngOf(out, before, 64, 64);
    EXPECT_EQ(namesIn(directory), std::set<std::string>{"out.png"});

    ASSERT_TRUE(writePicturePng(out.string(), after, 128, 128).ok());
    expectPngOf(out, after, 128, 128);
    // 64 x 64 pixels need 16384 bytes of RGBA, but this buffer holds 65536.
    EXPECT_EQ(writePicturePng(out.string(), after, 64, 64).failure,
              "cannot write " + out.string() + ": the picture is empty or not 64 x 64 pixels");
}

// As its users run it: -o names a file that exists, and the disk fills up while it is written.
TEST_F(PictureFileTest, FilumenRenderFailsOnAWriteThatFailsAndKeepsTheOldPicture) {
    const fs::path out = directory / "helices.png";
    const std::vector<std::string> arguments = {FILUMEN_SAMPLES_DIR "/helices.obj", "--size", "160x120", "-o",
                                                out.string()};
    const ProgramResult first = runProgram(FILUMEN_RENDER, arguments);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    std::ifstream in(out, std::ios::binary);
    const std::string picture(std::istreambuf_iterator<char>(in), {});
    const rlim_t limit = 1024;
    ASSERT_GT(picture.size(), limit) << "the picture must be larger than the limit to fail";

    ProgramResult second;
    {
        // A file size limit passes from a process to the programs it starts, so the one set here
        // reaches filumen-render.
        const FileSizeLimit small(limit);
        second = runProgram(FILUMEN_RENDER, arguments);
    }
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.err.find("filumen-render: cannot write " + out.string() + ": File too large\n"),
              std::string::npos)
        << second.err;
    // Read anew from disk and compared byte for byte with what the first run wrote.
    std::ifstream again(out, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), picture);
    EXPECT_EQ(namesIn(directory), std::set<std::string>{"helices.png"});
}

}  // namespace
