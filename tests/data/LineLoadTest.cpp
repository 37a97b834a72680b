// Loading a line-data file: the path checks and their exceptions, what the dataset holds after a
// load or a failure, and that the loaded polylines are the parsed and preprocessed text.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ProcessMemory.h"
#include "TestFolder.h"
#include "TestVertices.h"
#include "data/LineParser.h"

namespace fs = std::filesystem;


namespace {

const std::string kText = "v 0.1 0.2 0.3\nvt 0.5\nv 0.4 0.5 0.6\nvt 0.7\nv 0.7 0.2 0.6\nvt 0.1\n"
                          "l 1 2 3\nv 0.9 0.9 0.9\nvt 0.3\nl 4\n";

class LoadLineFile : public TestFolder {
protected:
    // A socket cannot be opened as a file stream, even by root.
    std::string makeSocket(const std::string& name) const {
        const std::string path = (directory / name).string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof address.sun_path);
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        ::close(handle);
        return path;
    }
};

std::string runtimeErrorOf(LineDataset& dataset, const std::string& path) {
    try {
        loadLineFile(dataset, path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no exception";
}

TEST_F(LoadLineFile, HoldsParsedAndPreprocessedPolylines) {
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        std::string text = kText;
        for (size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + lineEnd.size())) {
            text.replace(at, 1, lineEnd);
        }
        const std::string path = writeFile("lines.obj", text);

        LineDataset expected;
        expected.polylines = parseLineText(kText.c_str(), kText.size());
        preprocessLines(expected);

        LineDataset dataset;
        loadLineFile(dataset, path);
        EXPECT_EQ(dataset.fileName, "lines.obj");
        EXPECT_EQ(describeDifference(dataset.polylines, expected.polylines), "");
        EXPECT_EQ(dataset.vertexCount, 4);
        EXPECT_EQ(dataset.lineCount, -1);
        EXPECT_EQ(dataset.dataMin, 0.1f);
        EXPECT_EQ(dataset.dataMax, 0.7f);
        EXPECT_GT(dataset.loadingTime, 0.0f);
    }
}

TEST_F(LoadLineFile, WritesConversionMessages) {
    const std::string path = writeFile("messages.obj", "v 0.1 +0.2 0.3\nvt x\n");
    LineDataset dataset;
    testing::internal::CaptureStderr();
    loadLineFile(dataset, path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "float parsing failure of v-string '+0.2' for component 1 in line 1\n"
              "float parsing failure of vt-string 'x' in line 2\n");
    EXPECT_TRUE(dataset.polylines.empty());
}

TEST_F(LoadLineFile, EmptyFileLoadsWithoutPolylines) {
    const std::string path = writeFile("empty.obj", "");
    LineDataset dataset;
    dataset.polylines = {Polyline(), Polyline()};
    testing::internal::CaptureStderr();
    loadLineFile(dataset, path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(dataset.polylines.empty());
    EXPECT_EQ(dataset.fileName, "empty.obj");
}

TEST_F(LoadLineFile, RejectsOtherExtensions) {
    writeFile("upper.OBJ", kText);
    writeFile("lines.txt", kText);
    writeFile("noextension", kText);
    writeFile(".obj", kText);
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"upper.OBJ", "extension error: .OBJ"},
        {"lines.txt", "extension error: .txt"},
        {"lines.obj.bak", "extension error: .bak"},
        {"noextension", "extension error: "},
        {".obj", "extension error: "},
        {"", "extension error: "},
    };
    for (const auto& testCase : cases) {
        LineDataset dataset;
        EXPECT_EQ(runtimeErrorOf(dataset, (directory / testCase.name).string()), testCase.message)
            << testCase.name;
    }
}

TEST_F(LoadLineFile, ReportsMissingFileByItsName) {
    const std::string regularFile = writeFile("regular.obj", kText);
    LineDataset dataset;
    EXPECT_EQ(runtimeErrorOf(dataset, (directory / "missing.obj").string()),
              "file missing.obj does not exist");
    EXPECT_EQ(runtimeErrorOf(dataset, regularFile + "/inner.obj"),
              "file inner.obj does not exist");
    EXPECT_EQ(dataset.fileName, "");
}

// What is not a regular file is named for what it is, once the name was taken. Opening a pipe
// without a writer would block the viewer for good.
TEST_F(LoadLineFile, OtherThanRegularFilesFailWithTheirKind) {
    fs::create_directory(directory / "folder.obj");
    const std::string pipe = (directory / "pipe.obj").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    fs::create_symlink("/dev/null", directory / "device.obj");
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(directory / "folder.obj").string(), "folder.obj is a directory"},
        {makeSocket("socket.obj"), "socket.obj is not a regular file"},
        {pipe, "pipe.obj is not a regular file"},
        {(directory / "device.obj").string(), "device.obj is not a regular file"},
    };
    for (const auto& c : cases) {
        LineDataset dataset;
        EXPECT_EQ(runtimeErrorOf(dataset, c.path), c.message);
        EXPECT_EQ(dataset.fileName, fs::path(c.path).filename().string());
    }
}

// A failed load resets the statistics; the polylines of the previous load stay, and the file
// name changes only once the file was found.
TEST_F(LoadLineFile, FailureKeepsPreviousPolylines) {
    LineDataset dataset;
    loadLineFile(dataset, writeFile("first.obj", kText));
    const PolylineList loaded = dataset.polylines;

    EXPECT_EQ(runtimeErrorOf(dataset, writeFile("second.txt", kText)), "extension error: .txt");
    EXPECT_EQ(dataset.loadingTime, 0.0f);
    EXPECT_EQ(dataset.preprocessTime, 0.0f);
    expectSameFigures(dataset, LineDataset());
    EXPECT_EQ(dataset.fileName, "first.obj");
    EXPECT_EQ(describeDifference(dataset.polylines, loaded), "");

    loadLineFile(dataset, writeFile("first.obj", kText));
    EXPECT_EQ(runtimeErrorOf(dataset, makeSocket("third.obj")), "third.obj is not a regular file");
    EXPECT_EQ(dataset.loadingTime, 0.0f);
    EXPECT_EQ(dataset.preprocessTime, 0.0f);
    expectSameFigures(dataset, LineDataset());
    EXPECT_EQ(dataset.fileName, "third.obj");
    EXPECT_EQ(describeDifference(dataset.polylines, loaded), "");
}

// Loads path with 48 MiB of address space left, prints the failure and exits: 0 when the file name
// was taken, as for any load failure after the file was found.
[[noreturn]] void loadUnderAddressSpaceLimit(const std::string& path) {
    const rlim_t limit = static_cast<rlim_t>(mappedBytes()) + (rlim_t(48) << 20);
    const rlimit addressSpace{limit, limit};
    setrlimit(RLIMIT_AS, &addressSpace);
    LineDataset dataset;
    std::fprintf(stderr, "%s\n", runtimeErrorOf(dataset, path).c_str());
    std::_Exit(dataset.fileName == "big.obj" ? 0 : 1);
}

// Under an address-space limit (as `ulimit -v` sets) a file whose vertices do not fit fails like
// any load, with a message, instead of letting std::bad_alloc out.
TEST_F(LoadLineFile, OutOfMemoryFailsWithMessage) {
#if defined(FILUMEN_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit leaves";
#endif
    std::string text = "v 0.1 0.2 0.3\n";
    for (int i = 0; i < 4000000; ++i) {
        text += "vt 0\n";  // 5 characters for a vertex of 20 bytes
    }
    const std::string path = writeFile("big.obj", text + "l\n");
    text = std::string();

    EXPECT_EXIT(loadUnderAddressSpaceLimit(path), testing::ExitedWithCode(0),
                "^not enough memory to load file big\\.obj\n$");
}

}  // namespace
