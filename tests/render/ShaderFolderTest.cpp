// The shader folder search: which place wins, which are passed over, and the failure text that
// names every place tried.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "render/ShaderFolder.h"

namespace fs = std::filesystem;

namespace {

// SecondFileIsAFolder has an entry of the right name that is a directory, so a search that tests
// for existence alone would wrongly accept it.
enum class Place { Missing, Empty, LacksSecondFile, SecondFileIsAFolder, Complete };

const std::vector<std::string> fileNames = {"first.hlsl", "second.hlsl"};

struct SearchCase {
    const char* what;
    Place places[3];
    int chosen;              // index of the place found; -1: none
    // Rows with a chosen place leave these null, so they may be read only when chosen is -1.
    const char* problems[3]; // when none is found: what the failure says of each place
};

const SearchCase searchCases[] = {
    {"the working directory's folder comes first", {Place::Complete, Place::Complete, Place::Complete}, 0, {}},
    {"a missing folder is passed over", {Place::Missing, Place::Complete, Place::Complete}, 1, {}},
    {"a folder with some of the files is passed over",
     {Place::LacksSecondFile, Place::Missing, Place::Complete}, 2, {}},
    {"none holds every file",
     {Place::Missing, Place::LacksSecondFile, Place::Empty}, -1,
     {"no such folder", "lacks second.hlsl", "lacks first.hlsl, second.hlsl"}},
    {"a folder named like a file is no file",
     {Place::SecondFileIsAFolder, Place::Missing, Place::Missing}, -1,
     {"lacks second.hlsl", "no such folder", "no such folder"}},
};

class ShaderFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp needs the six X at the end and overwrites them in place with the name it made,
        // so the string must be writable and holds the real path afterwards.
        std::string pattern = (fs::temp_directory_path() / "filumen-shader-folder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // With an error code given, a failed removal is reported there instead of thrown out of
        // the teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Makes the place's folder as kind says and returns its path.
    std::string makePlace(int index, Place kind) {
        fs::path folder = root / ("place" + std::to_string(index));
        // The path is returned although nothing exists there, since the search has to be given
        // missing places too.
        if (kind == Place::Missing)
            return folder.string();
        fs::create_directories(folder);
        if (kind == Place::Empty)
            return folder.string();
        // LacksSecondFile gets this file and matches neither condition below, so its folder stays
        // incomplete.
        std::ofstream(folder / fileNames[0]) << "// first\n";
        if (kind == Place::Complete)
            std::ofstream(folder / fileNames[1]) << "// second\n";
        if (kind == Place::SecondFileIsAFolder)
            fs::create_directory(folder / fileNames[1]);
        return folder.string();
    }

    fs::path root;
};

}  // namespace

TEST_F(ShaderFolderTest, FindsTheFirstPlaceHoldingEveryFileOrNamesEveryPlaceTried) {
    for (const SearchCase& searchCase : searchCases) {
        SCOPED_TRACE(searchCase.what);
        // The rows reuse the names place0 to place2, so files left by the row before would make a
        // place look more complete than its kind says.
        fs::remove_all(root);
        fs::create_directories(root);
        std::vector<std::string> places;
        for (int i = 0; i < 3; ++i)
            places.push_back(makePlace(i, searchCase.places[i]));

        ShaderFolderSearch search = findShaderFolder(places, fileNames);

        if (searchCase.chosen >= 0) {
            EXPECT_EQ(search.folder, places[searchCase.chosen]);
            // The problems of such a row are null and must not reach the string building below.
            continue;
        }
        EXPECT_EQ(search.folder, "");
        // One line for each place, in search order: for "none holds every file" the first ends in
        // "place0: no such folder" and the last in "place2: lacks first.hlsl, second.hlsl". The
        // comparison is exact, so spacing and order count as well.
        std::string expected;
        for (int i = 0; i < 3; ++i)
            expected += "  " + places[i] + ": " + searchCase.problems[i] + "\n";
        EXPECT_EQ(search.failure, expected);
    }
}

// The working directory's folder, then the installed layout <prefix>/bin next to
// <prefix>/share/filumen, then the build tree <build>/FOLDER next to <build>/shaders.
TEST(ShaderFolderPlacesTest, FollowTheExecutablesFolder) {
    struct PlacesCase {
        const char* executable;
        std::vector<std::string> places;
    };
    // The installed and build places start two levels above the executable: /usr/bin/filumen gives
    // /usr, then /usr/share/filumen/shaders and /usr/shaders. An empty path has no folder to start
    // from, which leaves the relative "shaders" alone.
    const PlacesCase cases[] = {
        {"/usr/bin/filumen", {"shaders", "/usr/share/filumen/shaders", "/usr/shaders"}},
        {"/home/ann/filumen/build/tools/filumen-render",
         {"shaders", "/home/ann/filumen/build/share/filumen/shaders", "/home/ann/filumen/build/shaders"}},
        {"", {"shaders"}},
    };
    for (const PlacesCase& placesCase : cases) {
        SCOPED_TRACE(placesCase.executable);
        EXPECT_EQ(shaderFolderPlaces(placesCase.executable), placesCase.places);
    }
}
