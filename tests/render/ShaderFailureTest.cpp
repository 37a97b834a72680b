// A shader file that does not compile, or is missing, makes createDeviceAndShaders fail with the
// compiler's text, in the calling process; once the file is mended, the next creation succeeds.
// Runs in a working directory with its own copy of shaders/.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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
        const char* compilerText;
    };
    const Case cases[] = {
        {"syntax error", "background.hlsl",
         [](const fs::path& file) { std::ofstream(file, std::ios::app) << "\nfloat4 broken( {\n"; }, "ERROR"},
        {"missing file", "resolveShader.hlsl", [](const fs::path& file) { fs::remove(file); },
         "cannot read the file"},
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
        EXPECT_EQ(result.failure.rfind("shaders/" + std::string(failure.file), 0), 0u) << result.failure;
        EXPECT_NE(result.failure.find(failure.compilerText), std::string::npos) << result.failure;

        fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
        EXPECT_TRUE(createAndRelease().ok()) << "the mended file compiles again";
    }
}

}  // namespace
