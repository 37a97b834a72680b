// The viewer and every companion share one command-line style: --help on stdout, --version,
// and an unknown option that ends the program with status 2 and a message naming it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

struct Program {
    const char* name;
    const char* path;
};

// The viewer and filumen-render exist in the GUI build only.
const Program programs[] = {
    {"filumen-info", FILUMEN_INFO_PATH},
    {"filumen-generate", FILUMEN_GENERATE_PATH},
#ifdef FILUMEN_RENDER_PATH
    {"filumen-render", FILUMEN_RENDER_PATH},
#endif
#ifdef FILUMEN_VIEWER_PATH
    {"filumen", FILUMEN_VIEWER_PATH},
#endif
};

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(ProgramCommandLine, HelpVersionAndUnknownOptionsAlike) {
    for (const Program& program : programs) {
        SCOPED_TRACE(program.name);
        const std::string name = program.name;
        const std::string usageStart = "Usage: " + name + " ";

        ProgramResult help = runProgram(program.path, {"--help"});
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_TRUE(startsWith(help.out, usageStart)) << help.out;
        EXPECT_EQ(help.err, "");

        ProgramResult version = runProgram(program.path, {"--version"});
        EXPECT_EQ(version.exitStatus, 0);
        EXPECT_EQ(version.out, name + " " + FILUMEN_VERSION + "\n");
        EXPECT_EQ(version.err, "");

        ProgramResult unknown = runProgram(program.path, {"--bogus", "a.obj"});
        EXPECT_EQ(unknown.exitStatus, 2);
        EXPECT_TRUE(startsWith(unknown.err, name + ": unknown option --bogus\n\n" + usageStart)) << unknown.err;
        EXPECT_EQ(unknown.out, "");
    }
}

#ifdef FILUMEN_VIEWER_PATH
// The viewer and filumen-render open several files into one scene; filumen-render needs one at
// least. (Started with files, the viewer would open its window: only its usage is read here.)
TEST(ProgramCommandLine, TheViewerAndFilumenRenderTakeSeveralFiles) {
    const ProgramResult viewer = runProgram(FILUMEN_VIEWER_PATH, {"--help"});
    EXPECT_TRUE(startsWith(viewer.out, "Usage: filumen [FILE...]\n")) << viewer.out;
    const ProgramResult render = runProgram(FILUMEN_RENDER_PATH, {"--help"});
    EXPECT_TRUE(startsWith(render.out, "Usage: filumen-render [options] FILE...\n")) << render.out;
    const ProgramResult noFile = runProgram(FILUMEN_RENDER_PATH, {"--frame"});
    EXPECT_EQ(noFile.exitStatus, 2);
    EXPECT_TRUE(startsWith(noFile.err, "filumen-render: expected a line-data FILE\n")) << noFile.err;
}
#endif

}  // namespace
