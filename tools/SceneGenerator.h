#pragma once
// Synthetic line scenes for samples, tests and benchmarks. Every scene is deterministic: the same
// options give the same polylines, bit for bit, on every platform (the random numbers come from
// our own generator, not from the standard distributions). The world's up axis is y, as in the
// viewer; positions lie inside the unit cube, apart from rare overshoots of the synthetic walks.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

enum class SceneKind {
    Helices,    // one helix per polyline on a grid, with varying radius, taper, turns and handedness
    Swirl,      // streamlines of a vortex with inflow and updraft, seeded near the floor, moved
                // and scaled so that their bounds start at the origin and span 1 on the longest
                // side (the fit of real-unit files, so every file type shows the same picture)
    Bundle,     // a twisting bundle of fibres along a curved backbone; data varies along and across
    Synthetic,  // smooth random walks, for large benchmark files
    Brain,      // a whole-brain tractogram, roughly: streamlines of 48 crossing fibre bundles
                // inside a brain-shaped ellipsoid, of between a quarter of the vertices per
                // polyline and all of them (50 to 200 by default)
};

struct SceneOptions {
    SceneKind kind = SceneKind::Helices;
    uint32_t polylineCount = 0;
    // Exact vertex count of every polyline, except for Swirl, where it is the maximum: a
    // streamline ends early when it leaves the unit cube, and Brain, where it is the maximum of
    // counts that vary from a quarter of it up.
    uint32_t verticesPerPolyline = 0;
    uint64_t seed = 1;
};

// One generated vertex: position and data value (the data lies in [0, 1]).
struct GeneratedVertex {
    double x, y, z;
    double data;
};

using GeneratedPolyline = std::vector<GeneratedVertex>;
// Receives each polyline once, in order; the reference is valid only during the call.
using PolylineSink = std::function<void(const GeneratedPolyline&)>;

// "helices", "swirl", "bundle", "synthetic" or "brain"; false (kind untouched) for any other name.
bool parseSceneKind(std::string_view name, SceneKind& kind);
const char* sceneKindName(SceneKind kind);

// The polyline count and vertices per polyline the samples use, seed 1.
SceneOptions defaultSceneOptions(SceneKind kind);

// Calls sink for each of the scene's polylineCount polylines. Helices, Bundle and Synthetic
// polylines have exactly verticesPerPolyline vertices; a Swirl streamline has between 1 and
// verticesPerPolyline (0 when verticesPerPolyline is 0); a Brain streamline between
// max(1, verticesPerPolyline / 4) and verticesPerPolyline (at least 1).
void generateScene(const SceneOptions& options, const PolylineSink& sink);
