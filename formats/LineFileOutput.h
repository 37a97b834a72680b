#pragma once
// The choice of writer by the extension of the file to write: one row per type.

#include <string>
#include <vector>

#include "formats/TrkSpace.h"
#include "formats/WrittenLines.h"

struct OutputFile {
    std::string path;
    std::string bytes;
};

// The extensions lineFileOutputs writes, lower case: .tck, .trk, .trx, .vtk, .vtp, .obj.
const std::vector<std::string>& writableLineFileExtensions();

// The files that hold lines in the type path's extension names, compared without regard to ASCII
// case: ".tck" gives the ".tck" file (Float32LE) and the ".tsf" file of its values beside it,
// ".trk" a little-endian file on trkReference's grid, ".vtk" binary version 5.1 with float points,
// ".vtp", ".trx" and ".obj" (fitted into the unit cube) their one file. Throws
// std::invalid_argument naming the extensions for any other, std::runtime_error when a writer
// fails.
std::vector<OutputFile> lineFileOutputs(const std::string& path, const WrittenLines& lines,
                                        const TrkGrid& trkReference);
