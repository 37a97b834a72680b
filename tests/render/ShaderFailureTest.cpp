// A shader file that does not compile makes createDeviceAndShaders fail with the compiler's text,
// a missing one with every folder tried, in the calling process; once the file is mended, the next
// creation succeeds. Runs in a working directory with its own copy of shaders/.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/OffscreenContext.h"
#include "render/Renderer.h"

namespace {

namespace fs = std::filesystem;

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
        previousDirectory = fs::current_path();
        fs::current_path(workingDirectory);
        context = createOffscreenContext();
        ASSERT_NE(context, nullptr);
    }

    void TearDown() override {
        releaseDevice();
        destroyOffscreenContext(context);
        fs::current_path(previousDirectory);
        fs::remove_all(workingDirectory);
    }

    // Creates the device and programs, then releases them again for the next attempt.
    Result createAndRelease() {
        Result result = createDeviceAndShaders(context);
        releaseShaderPrograms();
        releaseDevice();
        return result;
    }

    fs::path workingDirectory;
    fs::path previousDirectory;
    GLFWwindow* context = nullptr;
};

TEST_F(ShaderFailureTest, AFailingShaderFileIsReportedWithTheCompilerTextAndCanBeMended) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> damage;
        std::string failureStart;
        std::string failureText;
    };
    // Without all four files here, the search goes on beside this test program, where no build
    // tree or installation keeps shaders.
    const std::string besideProgram = fs::canonical("/proc/self/exe").parent_path().parent_path().string();
    const std::string everyFolderTried =
        "  " + (fs::current_path() / "shaders").string() + ": lacks resolveShader.hlsl\n" +
        "  " + besideProgram + "/share/filumen/shaders: no such folder\n" +
        "  " + besideProgram + "/shaders: no such folder\n";
    const Case cases[] = {
        {"syntax error", "background.hlsl",
         [](const fs::path& file) { std::ofstream(file, std::ios::app) << "\nfloat4 broken( {\n"; },
         "shaders/background.hlsl", "ERROR"},
        {"missing file", "resolveShader.hlsl", [](const fs::path& file) { fs::remove(file); },
         "No folder holds the shader files; tried:\n", everyFolderTried},
    };
    ASSERT_TRUE(createAndRelease().ok()) << "the copied shaders compile";
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        const fs::path file = fs::path("shaders") / failure.file;
        const fs::path kept = workingDirectory / "kept.hlsl";
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
        failure.damage(file);
        Result result = createAndRelease();
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.failure.rfind(failure.failureStart, 0), 0u) << result.failure;
        EXPECT_NE(result.failure.find(failure.failureText), std::string::npos) << result.failure;

        fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(createAndRelease().ok()) << "the mended file compiles again";
    }
}

// The build tree keeps a shaders link one level above the programs' folders, so that they start
// from any folder; filumen-render finds it from a folder without shaders/.
TEST_F(ShaderFailureTest, FromAFolderWithoutShadersFilumenRenderTakesTheBuildTrees) {
    fs::remove_all("shaders");
    std::ofstream("line.obj") << "v 0.1 0.5 0.5\nvt 0\nv 0.5 0.5 0.5\nvt 1\nl 1 2\n";
    std::string command = std::string("'") + FILUMEN_RENDER + "' --size 64x48 line.obj 2> stderr.txt > /dev/null";
    int status = std::system(command.c_str());
    std::ifstream errors("stderr.txt");
    std::string errorText((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errorText;
}

}  // namespace
