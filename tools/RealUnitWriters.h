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

#include "data/ReaderInput.h"
#include "tools/LineFileWriter.h"
#include "tools/SceneGenerator.h"

struct VtkWriteOptions {
    bool binary = true;
    bool offsetsLayout = true;     // OFFSETS/CONNECTIVITY (version 5.1) or counts and ids (4.2)
    bool doublePoints = false;     // POINTS double instead of float
};

enum class TckDatatype { Float32LE, Float32BE, Float64LE, Float64BE };

// Each writes the polylines to path (created or truncated) and returns the bytes written. They
// throw std::runtime_error naming the path when a file cannot be opened or written.
// writeTckFiles also writes the values to the ".tsf" file of the same name; its count is not in
// the result.
uint64_t writeVtkFile(const std::string& path, const std::vector<GeneratedPolyline>& polylines,
                      const VtkWriteOptions& options);
uint64_t writeTckFiles(const std::string& path, const std::vector<GeneratedPolyline>& polylines,
                       TckDatatype datatype);
uint64_t writeTrkFile(const std::string& path, const std::vector<GeneratedPolyline>& polylines,
                      ByteOrder order);
uint64_t writeCsvFile(const std::string& path, const std::vector<GeneratedPolyline>& polylines);

// Generates the scene and writes it in the type that path's extension names (".obj", ".vtk",
// ".tck", ".trk", ".csv"), with the default options above (binary VTK 5.1 with float points,
// Float32LE, little-endian). Scenes for the real-unit types are built in memory first: about 32
// bytes per vertex. Throws std::invalid_argument for another extension and std::runtime_error
// for a write failure.
LineFileSummary writeSceneFile(const std::string& path, const SceneOptions& options);
