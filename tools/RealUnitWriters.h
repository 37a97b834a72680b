#pragma once
// Writes generated scenes in the line-data types that hold real units: legacy VTK (".vtk"),
// MRtrix (".tck" with its ".tsf"), TrackVis (".trk") and CSV (".csv").
//
// The files hold the scene in millimetres: position * 150 + (-60, 20, -75), and the data value
// * 2.5 + 0.3. Positions and values are first rounded to the six decimals the ".obj" writer
// prints (asWritten), so every type of one scene holds the numbers of its ".obj" file. A scene
// whose bounds start at the origin and whose longest side is 1 (the swirl scene) therefore loads,
// fitted back into the unit cube, as the vertices of its ".obj" file within float rounding.

#include <string>
#include <vector>

#include "formats/ReaderInput.h"
#include "formats/TckWriter.h"
#include "formats/VtkWriter.h"
#include "formats/WrittenLines.h"
#include "tools/LineFileWriter.h"
#include "tools/SceneGenerator.h"

// The polylines in millimetres as above, their values named "data".
WrittenLines sceneInFileUnits(const std::vector<GeneratedPolyline>& polylines);

// The bytes of each file type for the polylines in millimetres (formats/ writes them; the ".trk"
// file on the identity 1 mm grid). A ".tck" file comes with the ".tsf" file that holds its values.
std::string vtkFileBytes(const std::vector<GeneratedPolyline>& polylines, const VtkWriteOptions& options);
TckFileBytes tckFileBytes(const std::vector<GeneratedPolyline>& polylines, TckDatatype datatype);
std::string trkFileBytes(const std::vector<GeneratedPolyline>& polylines, ByteOrder order);
std::string csvFileBytes(const std::vector<GeneratedPolyline>& polylines);

// Generates the scene and writes it in the type that path's extension names (".obj", ".vtk",
// ".tck", ".trk", ".csv"), with the default options above (binary VTK 5.1 with float points,
// Float32LE, little-endian); a ".tck" file gets its ".tsf" file beside it (byteCount counts the
// ".tck" file only). Scenes for the other real-unit types are built in memory first: about 32
// bytes per vertex and the file's bytes; ".tck" and ".tsf" files are written track by track.
// Throws std::invalid_argument for another extension and std::runtime_error naming the path when
// a file cannot be written.
LineFileSummary writeSceneFile(const std::string& path, const SceneOptions& options);
