#pragma once
// Where the renderer's HLSL files are, so that the viewer and its tools start from any folder.
// GL-free: plain file-system look-ups.

#include <string>
#include <vector>

// The places searched, in order: "shaders" in the working directory (a checkout's own, so that
// edited shaders win); the installed data folder <prefix>/share/filumen/shaders, where the
// executable is <prefix>/bin/NAME; the build tree's shaders folder, where the executable is
// <build>/FOLDER/NAME. executablePath is the running program's path (executablePath()); when it
// is empty, only the working directory's folder is searched.
std::vector<std::string> shaderFolderPlaces(const std::string& executablePath);

// The running program's own file, from /proc/self/exe; empty when it cannot be read.
std::string executablePath();

struct ShaderFolderSearch {
    std::string folder;   // the first place that holds every file, as given; empty when none does
    std::string failure;  // when folder is empty: one line per place, its absolute path and what
                          // it lacks ("no such folder" or the missing file names)
};

// Returns the first of places that holds every one of fileNames as a file (a folder with some of
// them is passed over), or the failure naming every place tried.
ShaderFolderSearch findShaderFolder(const std::vector<std::string>& places,
                                    const std::vector<std::string>& fileNames);
