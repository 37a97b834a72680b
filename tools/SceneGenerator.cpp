#include "tools/SceneGenerator.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Vec3 {
    double x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 normalized(Vec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

bool insideUnitCube(Vec3 p) {
    return p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 && p.z >= 0.0 && p.z <= 1.0;
}

// splitmix64
struct Random {
    uint64_t state;
};

uint64_t nextBits(Random& random) {
    random.state += 0x9E3779B97F4A7C15ull;
    uint64_t z = random.state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Uniform in [low, high).
double uniform(Random& random, double low, double high) {
    double unit = static_cast<double>(nextBits(random) >> 11) * 0x1.0p-53;
    return low + (high - low) * unit;
}

Vec3 randomDirection(Random& random) {
    for (;;) {
        Vec3 v{uniform(random, -1, 1), uniform(random, -1, 1), uniform(random, -1, 1)};
        double lengthSquared = dot(v, v);
        // Rejection keeps the directions uniform; tiny vectors would lose precision.
        if (lengthSquared > 1e-6 && lengthSquared <= 1.0) return v * (1.0 / std::sqrt(lengthSquared));
    }
}

double clampUnit(double value) { return std::min(1.0, std::max(0.0, value)); }

// Parameter of vertex k of n, from 0 to 1.
double along(uint32_t k, uint32_t n) { return n > 1 ? static_cast<double>(k) / (n - 1) : 0.0; }

void generateHelices(const SceneOptions& options, const PolylineSink& sink) {
    Random random{options.seed};
    uint32_t columns =
        static_cast<uint32_t>(std::ceil(std::sqrt(static_cast<double>(options.polylineCount))));
    uint32_t rows = columns == 0 ? 0 : (options.polylineCount + columns - 1) / columns;
    double cellWidth = 0.8 / std::max(columns, 1u);
    double cellDepth = 0.8 / std::max(rows, 1u);
    GeneratedPolyline polyline;
    for (uint32_t i = 0; i < options.polylineCount; ++i) {
        double centreX = 0.1 + (i % columns + 0.5) * cellWidth;
        double centreZ = 0.1 + (i / columns + 0.5) * cellDepth;
        double maxRadius = 0.4 * std::min(cellWidth, cellDepth);
        double turns = uniform(random, 2.5, 8.0);
        double taper = uniform(random, 0.0, 0.85);
        double bulge = uniform(random, 0.0, 0.3);
        double phase = uniform(random, 0.0, 2 * pi);
        double handedness = nextBits(random) & 1 ? 1.0 : -1.0;
        double bottom = uniform(random, 0.05, 0.2);
        double top = uniform(random, 0.8, 0.95);
        double dataWaves = uniform(random, 0.5, 3.0);
        polyline.clear();
        for (uint32_t k = 0; k < options.verticesPerPolyline; ++k) {
            double t = along(k, options.verticesPerPolyline);
            double angle = phase + handedness * 2 * pi * turns * t;
            // Tapering and bulging radii make the curvature change along each helix.
            double radius = maxRadius * (1.0 - taper * t) * (1.0 - bulge + bulge * std::sin(pi * t));
            double data = 0.6 * t + 0.4 * (0.5 + 0.5 * std::sin(2 * pi * dataWaves * t + phase));
            polyline.push_back({centreX + radius * std::cos(angle), bottom + (top - bottom) * t,
                                centreZ + radius * std::sin(angle), data});
        }
        sink(polyline);
    }
}

// A Burgers-like vortex about the vertical axis through (0.5, y, 0.5): solid-body rotation in the
// core, decaying swirl outside it, inflow towards the axis and an updraft that grows with height.
Vec3 swirlVelocity(Vec3 p) {
    const double circulation = 1.2;
    const double coreRadius = 0.1;
    const double inflow = 0.35;
    double dx = p.x - 0.5;
    double dz = p.z - 0.5;
    double radiusSquared = dx * dx + dz * dz;
    double coreSquared = coreRadius * coreRadius;
    double angularSpeed = radiusSquared > 1e-12 ? circulation / (2 * pi * radiusSquared) *
                                                      (1.0 - std::exp(-radiusSquared / coreSquared))
                                                : circulation / (2 * pi * coreSquared);
    return {-angularSpeed * dz - inflow * dx, 2 * inflow * (p.y + 0.05), angularSpeed * dx - inflow * dz};
}

double swirlData(Vec3 p) {
    const double referenceSpeed = 1.6;
    Vec3 v = swirlVelocity(p);
    return clampUnit(std::sqrt(dot(v, v)) / referenceSpeed);
}

// Unit tangent of the streamline, so that the vertices are spaced evenly along it.
Vec3 swirlDirection(Vec3 p) { return normalized(swirlVelocity(p)); }

Vec3 rungeKuttaStep(Vec3 p, double step) {
    Vec3 k1 = swirlDirection(p);
    Vec3 k2 = swirlDirection(p + k1 * (step / 2));
    Vec3 k3 = swirlDirection(p + k2 * (step / 2));
    Vec3 k4 = swirlDirection(p + k3 * step);
    return p + (k1 + k2 * 2 + k3 * 2 + k4) * (step / 6);
}

void traceSwirl(const SceneOptions& options, const PolylineSink& sink) {
    Random random{options.seed};
    const double step = 0.01;
    const double goldenAngle = pi * (3.0 - std::sqrt(5.0));
    GeneratedPolyline polyline;
    for (uint32_t i = 0; i < options.polylineCount; ++i) {
        double angle = goldenAngle * i;
        double radius = uniform(random, 0.2, 0.45);
        Vec3 p{0.5 + radius * std::cos(angle), uniform(random, 0.02, 0.3), 0.5 + radius * std::sin(angle)};
        polyline.clear();
        while (polyline.size() < options.verticesPerPolyline && insideUnitCube(p)) {
            polyline.push_back({p.x, p.y, p.z, swirlData(p)});
            p = rungeKuttaStep(p, step);
        }
        sink(polyline);
    }
}

struct SceneBounds {
    Vec3 min{1e300, 1e300, 1e300};
    Vec3 max{-1e300, -1e300, -1e300};

    void include(const GeneratedVertex& v) {
        min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
        max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
    }
    double longestSide() const { return std::max({max.x - min.x, max.y - min.y, max.z - min.z}); }
};

// The streamlines, moved and scaled so that their bounds start at the origin and their longest
// side is 1: the map the loader applies to files in real units, so the swirl is the same picture
// in every file type. The streamlines are traced twice, once for the bounds, rather than kept.
void generateSwirl(const SceneOptions& options, const PolylineSink& sink) {
    SceneBounds bounds;
    traceSwirl(options, [&](const GeneratedPolyline& polyline) {
        for (const GeneratedVertex& vertex : polyline) bounds.include(vertex);
    });
    const double side = bounds.longestSide();
    const double scale = side > 0.0 ? 1.0 / side : 1.0;
    GeneratedPolyline fitted;
    traceSwirl(options, [&](const GeneratedPolyline& polyline) {
        fitted.clear();
        for (const GeneratedVertex& v : polyline) {
            fitted.push_back({(v.x - bounds.min.x) * scale, (v.y - bounds.min.y) * scale,
                              (v.z - bounds.min.z) * scale, v.data});
        }
        sink(fitted);
    });
}

Vec3 bundleBackbone(double s) {
    return {0.15 + 0.7 * s, 0.5 + 0.28 * std::sin(1.5 * pi * s + 0.3), 0.5 + 0.25 * std::sin(2.5 * pi * s)};
}

Vec3 bundleTangent(double s) {
    return normalized(
        {0.7, 0.28 * 1.5 * pi * std::cos(1.5 * pi * s + 0.3), 0.25 * 2.5 * pi * std::cos(2.5 * pi * s)});
}

void generateBundle(const SceneOptions& options, const PolylineSink& sink) {
    Random random{options.seed};
    const Vec3 up{0.0, 1.0, 0.0};
    const double twistTurns = 0.75;
    GeneratedPolyline polyline;
    for (uint32_t i = 0; i < options.polylineCount; ++i) {
        // Square root: fibres spread evenly over the bundle's cross-section.
        double radial = std::sqrt(uniform(random, 0.0, 1.0));
        double angle = uniform(random, 0.0, 2 * pi);
        double start = uniform(random, 0.0, 0.25);
        double end = uniform(random, 0.75, 1.0);
        double wobbleWaves = uniform(random, 3.0, 7.0);
        double wobblePhase = uniform(random, 0.0, 2 * pi);
        polyline.clear();
        for (uint32_t k = 0; k < options.verticesPerPolyline; ++k) {
            double s = start + (end - start) * along(k, options.verticesPerPolyline);
            Vec3 tangent = bundleTangent(s);
            Vec3 normal = normalized(cross(tangent, up));
            Vec3 binormal = cross(tangent, normal);
            // Narrow in the middle, fanning out at both ends.
            double bundleRadius = 0.04 + 0.1 * (2 * s - 1) * (2 * s - 1);
            double wobble = 0.004 * std::sin(2 * pi * wobbleWaves * s + wobblePhase);
            double twisted = angle + 2 * pi * twistTurns * s;
            double offset = bundleRadius * radial + wobble;
            Vec3 p = bundleBackbone(s) + normal * (offset * std::cos(twisted)) +
                     binormal * (offset * std::sin(twisted));
            double data = 0.55 * radial + 0.45 * (0.5 + 0.5 * std::sin(4 * pi * s + angle));
            polyline.push_back({p.x, p.y, p.z, clampUnit(data)});
        }
        sink(polyline);
    }
}

// Turns one direction component towards the inside when the next position would pass the margin.
void bounceInside(double next, double& direction, double margin) {
    if (next < margin) direction = std::fabs(direction);
    if (next > 1.0 - margin) direction = -std::fabs(direction);
}

void generateSynthetic(const SceneOptions& options, const PolylineSink& sink) {
    Random random{options.seed};
    const double margin = 0.02;
    GeneratedPolyline polyline;
    for (uint32_t i = 0; i < options.polylineCount; ++i) {
        Vec3 p{uniform(random, 0.1, 0.9), uniform(random, 0.1, 0.9), uniform(random, 0.1, 0.9)};
        Vec3 direction = randomDirection(random);
        double step = uniform(random, 0.004, 0.012);
        double turning = uniform(random, 0.05, 0.35);
        double dataPhase = uniform(random, 0.0, 2 * pi);
        double dataRate = uniform(random, 0.01, 0.1);
        polyline.clear();
        for (uint32_t k = 0; k < options.verticesPerPolyline; ++k) {
            polyline.push_back({p.x, p.y, p.z, 0.5 + 0.5 * std::sin(dataPhase + dataRate * k)});
            direction = normalized(direction + randomDirection(random) * turning);
            Vec3 next = p + direction * step;
            // Bounce off the walls so the walk stays inside the cube.
            bounceInside(next.x, direction.x, margin);
            bounceInside(next.y, direction.y, margin);
            bounceInside(next.z, direction.z, margin);
            p = p + direction * step;
        }
        sink(polyline);
    }
}

// The outline of the brain scene: an ellipsoid about the cube's centre, wider front to back (z)
// than across (x) and up (y), as a brain is.
constexpr Vec3 kBrainCentre{0.5, 0.5, 0.5};
constexpr Vec3 kBrainSemiAxes{0.45, 0.38, 0.48};

// A point towards direction (a unit vector) from the centre, at a random fraction of the way to
// the outline between the two depths.
Vec3 insideBrain(Random& random, Vec3 direction, double minimumDepth, double maximumDepth) {
    const double depth = uniform(random, minimumDepth, maximumDepth);
    return {kBrainCentre.x + kBrainSemiAxes.x * direction.x * depth,
            kBrainCentre.y + kBrainSemiAxes.y * direction.y * depth,
            kBrainCentre.z + kBrainSemiAxes.z * direction.z * depth};
}

// A fibre bundle of the brain scene: a quadratic Bezier curve from one point near the outline to
// another roughly across the brain, through a point deep inside, so that bundles cross in the
// middle and never double back sharply. The curve lies in one
// plane, whose normal is therefore across the bundle all along it.
struct BrainBundle {
    Vec3 start, control, end;
    Vec3 planeNormal;
    double radius;
    double baseValue;  // the bundle's typical data value (as anisotropy differs between tracts)

    Vec3 at(double s) const {
        return start * ((1 - s) * (1 - s)) + control * (2 * s * (1 - s)) + end * (s * s);
    }
    Vec3 tangent(double s) const {
        return normalized((control + start * -1.0) * (2 * (1 - s)) + (end + control * -1.0) * (2 * s));
    }
};

BrainBundle randomBrainBundle(Random& random) {
    BrainBundle bundle;
    const Vec3 outwards = randomDirection(random);
    const Vec3 across = normalized(outwards * -1.0 + randomDirection(random) * 0.7);
    bundle.start = insideBrain(random, outwards, 0.6, 0.95);
    bundle.end = insideBrain(random, across, 0.6, 0.95);
    bundle.control = insideBrain(random, randomDirection(random), 0.0, 0.3);
    const Vec3 normal = cross(bundle.end + bundle.start * -1.0, bundle.control + bundle.start * -1.0);
    // Three points in a line (never seen, but possible) have no plane: any direction across will do.
    bundle.planeNormal = dot(normal, normal) > 1e-12 ? normalized(normal)
                                                     : normalized(cross(bundle.tangent(0.5), randomDirection(random)));
    bundle.radius = uniform(random, 0.015, 0.05);
    bundle.baseValue = uniform(random, 0.25, 0.75);
    return bundle;
}

void generateBrain(const SceneOptions& options, const PolylineSink& sink) {
    Random random{options.seed};
    constexpr uint32_t kBundleCount = 48;
    std::vector<BrainBundle> bundles;
    for (uint32_t b = 0; b < kBundleCount; ++b) bundles.push_back(randomBrainBundle(random));
    const uint32_t longest = std::max(1u, options.verticesPerPolyline);
    const uint32_t shortest = std::max(1u, longest / 4);
    GeneratedPolyline polyline;
    for (uint32_t i = 0; i < options.polylineCount; ++i) {
        const BrainBundle& bundle = bundles[nextBits(random) % kBundleCount];
        const uint32_t count = shortest + static_cast<uint32_t>(nextBits(random) % (longest - shortest + 1));
        // The longest streamlines span most of their bundle; the vertices are evenly spaced in s.
        const double span = 0.95 * count / std::max(longest, 1u);
        const double first = uniform(random, 0.0, 1.0 - span);
        // Square root: streamlines spread evenly over the bundle's cross-section.
        const double radial = std::sqrt(uniform(random, 0.0, 1.0));
        const double angle = uniform(random, 0.0, 2 * pi);
        const double twist = uniform(random, -1.0, 1.0);
        const double wobbleWaves = uniform(random, 1.0, 4.0);
        const double wobblePhase = uniform(random, 0.0, 2 * pi);
        polyline.clear();
        for (uint32_t k = 0; k < count; ++k) {
            const double s = first + span * along(k, count);
            const Vec3 across = normalized(cross(bundle.tangent(s), bundle.planeNormal));
            const double turned = angle + twist * pi * s;
            const double offset = bundle.radius * radial + 0.003 * std::sin(2 * pi * wobbleWaves * s + wobblePhase);
            const Vec3 p = bundle.at(s) + bundle.planeNormal * (offset * std::cos(turned)) +
                           across * (offset * std::sin(turned));
            const double data = bundle.baseValue + 0.15 * std::sin(2 * pi * s + angle) - 0.1 * radial;
            polyline.push_back({p.x, p.y, p.z, clampUnit(data)});
        }
        sink(polyline);
    }
}

}  // namespace

bool parseSceneKind(std::string_view name, SceneKind& kind) {
    for (SceneKind candidate :
         {SceneKind::Helices, SceneKind::Swirl, SceneKind::Bundle, SceneKind::Synthetic, SceneKind::Brain}) {
        if (name == sceneKindName(candidate)) {
            kind = candidate;
            return true;
        }
    }
    return false;
}

const char* sceneKindName(SceneKind kind) {
    switch (kind) {
    case SceneKind::Helices: return "helices";
    case SceneKind::Swirl: return "swirl";
    case SceneKind::Bundle: return "bundle";
    case SceneKind::Synthetic: return "synthetic";
    case SceneKind::Brain: return "brain";
    }
    return "";
}

SceneOptions defaultSceneOptions(SceneKind kind) {
    switch (kind) {
    case SceneKind::Helices: return {kind, 16, 500, 1};
    case SceneKind::Swirl: return {kind, 100, 250, 1};
    case SceneKind::Bundle: return {kind, 150, 120, 1};
    case SceneKind::Synthetic: return {kind, 10000, 100, 1};
    case SceneKind::Brain: return {kind, 10000, 200, 1};
    }
    return {};
}

void generateScene(const SceneOptions& options, const PolylineSink& sink) {
    switch (options.kind) {
    case SceneKind::Helices: generateHelices(options, sink); break;
    case SceneKind::Swirl: generateSwirl(options, sink); break;
    case SceneKind::Bundle: generateBundle(options, sink); break;
    case SceneKind::Synthetic: generateSynthetic(options, sink); break;
    case SceneKind::Brain: generateBrain(options, sink); break;
    }
}
