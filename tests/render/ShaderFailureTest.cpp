// A shader file that does not compile, or that no place holds, ends the program at start-up with
// exit code -1 and the compiler's text (or every place tried) on the standard error stream. Runs
// filumen-render as the child process in a working directory with its own copy of shaders/.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct ProgramResult {
    int exitStatus = -1;
    std::string standardError;
};

class ShaderFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs of other build trees on this machine out of the way.
        workingDirectory = fs::temp_directory_path() /
                           ("filumen_shader_failure_" + std::to_string(getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(workingDirectory);
        fs::create_directories(workingDirectory);
        fs::copy(fs::path(FILUMEN_SOURCE_DIR) / "shaders", workingDirectory / "shaders");
        std::ofstream(workingDirectory / "line.obj") << "v 0.1 0.5 0.5\nvt 0\nv 0.5 0.5 0.5\nvt 1\nl 1 2\n";
    }

    void TearDown() override { fs::remove_all(workingDirectory); }

    ProgramResult runRenderer(const std::string& program = FILUMEN_RENDER) const {
        fs::path errorFile = workingDirectory / "stderr.txt";
        std::string command = "cd '" + workingDirectory.string() + "' && '" + program +
                              "' --size 64x48 line.obj 2> '" + errorFile.string() + "' > /dev/null";
        int status = std::system(command.c_str());
        std::ifstream errors(errorFile);
        ProgramResult result;
        result.standardError.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

    fs::path workingDirectory;
};

}  // namespace

TEST_F(ShaderFailureTest, TheCopiedShadersCompile) {
    ProgramResult result = runRenderer();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}

TEST_F(ShaderFailureTest, ASyntaxErrorEndsTheProgramWithTheCompilerText) {
    std::ofstream(workingDirectory / "shaders" / "background.hlsl", std::ios::app) << "\nfloat4 broken( {\n";
    ProgramResult result = runRenderer();
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_NE(result.standardError.find("shaders/background.hlsl"), std::string::npos) << result.standardError;
    EXPECT_NE(result.standardError.find("ERROR"), std::string::npos) << result.standardError;
}

TEST_F(ShaderFailureTest, WithoutShadersInTheWorkingDirectoryTheBuildTreesAreUsed) {
    fs::remove_all(workingDirectory / "shaders");
    ProgramResult result = runRenderer();
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
}

// A copy of the program under prefix/bin has neither installed shaders nor a build tree's beside it.
TEST_F(ShaderFailureTest, AShaderFileThatNoPlaceHoldsEndsTheProgramNamingEveryPlaceTried) {
    fs::path prefix = fs::canonical(workingDirectory) / "prefix";
    fs::create_directories(prefix / "bin");
    fs::copy_file(FILUMEN_RENDER, prefix / "bin" / "filumen-render");
    fs::remove(workingDirectory / "shaders" / "resolveShader.hlsl");

    ProgramResult result = runRenderer((prefix / "bin" / "filumen-render").string());

    EXPECT_EQ(result.exitStatus, 255);
    const std::string expectedLines[] = {
        "No folder holds the shader files; tried:\n",
        "  " + fs::canonical(workingDirectory).string() + "/shaders: lacks resolveShader.hlsl\n",
        "  " + prefix.string() + "/share/filumen/shaders: no such folder\n",
        "  " + prefix.string() + "/shaders: no such folder\n",
    };
    for (const std::string& line : expectedLines)
        EXPECT_NE(result.standardError.find(line), std::string::npos) << line << result.standardError;
}
