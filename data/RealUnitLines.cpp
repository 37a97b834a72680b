/*
 * Gathers polylines as float offsets from origins kept in double, then fits them in place into the
 * unit cube. Readers start a polyline, add its vertices and finish with moveFittedInto, which puts
 * stray vertices in order, leaves out empty polylines along with their values and group
 * memberships, and maps the offsets by their bounds. The origins added to those bounds give the
 * ranges in file units that the dataset keeps. groupDataset uses these ranges to take a group's
 * vertices back to file units and sends them down the same path.
 */
#include "data/RealUnitLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "data/WorkerThreads.h"

namespace {

void includeVertices(OffsetBounds& bounds, ConstPolylineView vertices) {
    // A local copy while the loop runs, so that the bounds stay in registers.
    OffsetBounds running = bounds;
    for (const LineVertex& vertex : vertices) {
        running.include(vertex);
    }
    bounds = running;
}

// The vertices in runs of about equal count, one task each, on every core: 10^8 vertices take a
// second on one. Minima and maxima come out the same whatever the split.
constexpr size_t kRunCount = 64;

void forEachRun(PolylineView vertices, const std::function<void(size_t run, PolylineView)>& visit) {
    // Adding 1 makes the 64 runs cover every vertex. With 130 vertices the run length is 3: runs 0
    // to 42 hold 129 vertices, run 43 holds the last one, and the clamps below leave the others
    // empty.
    const size_t runLength = vertices.size() / kRunCount + 1;
    forEachInParallel(kRunCount, hardwareThreadCount(), [&](size_t run) {
        const size_t begin = std::min(vertices.size(), run * runLength);
        const size_t end = std::min(vertices.size(), begin + runLength);
        visit(run, PolylineView(vertices.data() + begin, end - begin));
    });
}

OffsetBounds measureOffsets(PolylineView vertices) {
    // One slot per run, so that no two tasks write to the same bounds and no lock is needed; they
    // are merged afterwards.
    std::vector<OffsetBounds> runBounds(kRunCount);
    forEachRun(vertices, [&](size_t run, PolylineView part) { includeVertices(runBounds[run], part); });
    OffsetBounds bounds;
    for (const OffsetBounds& part : runBounds) {
        bounds.include(part);
    }
    return bounds;
}

// The map of the offsets into the unit range, computed in double so that it adds no rounding of
// its own beyond the final conversion to float.
struct UnitMap {
    // In stored offsets, not file units, as the origins are not yet added back.
    double positionMin[3];
    // One factor for all three axes, so that the shape keeps its proportions.
    double positionScale;
    double valueMin;
    double valueScale;  // 0 for an empty data range, which maps every value to 0

    void apply(LineVertex& vertex) const {
        for (int axis = 0; axis < 3; ++axis) {
            vertex.position[axis] = static_cast<float>(
                (static_cast<double>(vertex.position[axis]) - positionMin[axis]) * positionScale);
        }
        // Values that are not finite pass through unchanged for preprocessing to clamp. Mapping
        // them could lose which kind they were: infinity times a scale of 0 is NaN.
        if (std::isfinite(vertex.data)) {
            vertex.data =
                static_cast<float>((static_cast<double>(vertex.data) - valueMin) * valueScale);
        }
    }
};

UnitMap unitMapOf(const OffsetBounds& bounds) {
    UnitMap map{};
    // Starting at 0 also covers bounds without a vertex, whose sides come out as -inf. For sides
    // of 4, 2 and 1 the scale becomes 0.25 and the fitted sides 1, 0.5 and 0.25.
    double longestSide = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        map.positionMin[axis] = bounds.positionMin[axis];
        longestSide = std::max(longestSide, static_cast<double>(bounds.positionMax[axis]) -
                                                bounds.positionMin[axis]);
    }
    // A single point, or many on top of each other: every position becomes the origin.
    map.positionScale = longestSide > 0.0 ? 1.0 / longestSide : 1.0;
    map.valueMin = bounds.valueMin;
    // For offsets from -2 to 6 the scale is 0.125, so an offset of 2 maps to 0.5. Without a finite
    // value the range is -inf, and the scale falls to 0.
    const double valueRange = static_cast<double>(bounds.valueMax) - bounds.valueMin;
    map.valueScale = valueRange > 0.0 ? 1.0 / valueRange : 0.0;
    return map;
}

// For each polyline, its index once the empty ones are left out; kEmpty for an empty one.
constexpr size_t kEmpty = static_cast<size_t>(-1);

// Polylines of 3, 0 and 2 vertices give 0, kEmpty and 1. It must run before the empty polylines
// are removed, as its entries are looked up by the old indices.
std::vector<size_t> keptIndices(const PolylineList& polylines) {
    std::vector<size_t> kept(polylines.size(), kEmpty);
    size_t next = 0;
    for (size_t i = 0; i < polylines.size(); ++i) {
        if (!polylines[i].empty()) {
            kept[i] = next++;
        }
    }
    return kept;
}

void keepValuesOf(std::vector<float>& values, const std::vector<size_t>& kept) {
    size_t next = 0;
    for (size_t i = 0; i < values.size() && i < kept.size(); ++i) {
        if (kept[i] != kEmpty) {
            // Compacts in place: next never passes i, so no value is overwritten before it is
            // read. With kept as 0, kEmpty, 1 the values 5, 6, 7 become 5, 7.
            values[next++] = values[i];
        }
    }
    values.resize(next);
}

void renumberMembers(std::vector<uint32_t>& members, const std::vector<size_t>& kept) {
    size_t next = 0;
    for (const uint32_t member : members) {
        // Members that name an empty polyline or none at all are left out; the others keep their
        // order. With kept as 0, kEmpty, 1 the members 2, 1, 0 become 1, 0.
        if (member < kept.size() && kept[member] != kEmpty) {
            members[next++] = static_cast<uint32_t>(kept[member]);
        }
    }
    members.resize(next);
}

std::string shortNumber(double value) {
    char buffer[32];
    // "%g" gives six significant digits and an exponent where needed, which fits the buffer for
    // every double.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

}  // namespace

// Merging bounds that are still empty changes nothing, since their minima are +inf and their
// maxima -inf.
void OffsetBounds::include(const OffsetBounds& other) {
    for (int axis = 0; axis < 3; ++axis) {
        positionMin[axis] = std::min(positionMin[axis], other.positionMin[axis]);
        positionMax[axis] = std::max(positionMax[axis], other.positionMax[axis]);
    }
    valueMin = std::min(valueMin, other.valueMin);
    valueMax = std::max(valueMax, other.valueMax);
    hasVertex = hasVertex || other.hasVertex;
    hasValue = hasValue || other.hasValue;
}

std::string badPositionText(double x, double y, double z) {
    return "position (" + shortNumber(x) + ", " + shortNumber(y) + ", " + shortNumber(z) +
           ") is not finite or lies beyond the float range";
}

size_t RealUnitLines::startPolyline(size_t reserveHint) {
    // While stray vertices wait, new ones join them in the side list, so room reserved in the main
    // list would not be used by them.
    if (strayVertices.empty()) {
        polylines.reserveMoreVertices(reserveHint);
    }
    polylines.appendPolyline(0);
    return polylines.size() - 1;
}

void RealUnitLines::setOrigins(double x, double y, double z, double value) {
    // The position origin is taken whole or not at all: a NaN or infinite part would make
    // offsetVertex refuse every later vertex.
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
        positionOrigin[0] = x;
        positionOrigin[1] = y;
        positionOrigin[2] = z;
        hasPositionOrigin = true;
    }
    // Judged apart from the position, since a first vertex may have a good position and no finite
    // value. addVertex then takes the first finite value that comes.
    if (std::isfinite(value)) {
        valueOrigin = value;
        hasValueOrigin = true;
    }
}

bool RealUnitLines::offsetVertex(double x, double y, double z, double value, LineVertex& vertex) const {
    const double position[3] = {x, y, z};
    // The subtraction runs in double and only the difference is narrowed. For a value of
    // 500000.123 and an origin of 500000 about 0.123 is stored, where a float of the full number
    // could only step by 0.03125.
    vertex = LineVertex{{0.0f, 0.0f, 0.0f}, static_cast<float>(value - valueOrigin), -1.0f};
    for (int axis = 0; axis < 3; ++axis) {
        vertex.position[axis] = static_cast<float>(position[axis] - positionOrigin[axis]);
        // Also catches NaN and infinite coordinates, whose offsets are not finite either.
        if (!std::isfinite(vertex.position[axis])) {
            return false;
        }
    }
    return true;
}

bool RealUnitLines::addVertex(size_t index, double x, double y, double z, double value) {
    if (!hasPositionOrigin) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
            return false;
        }
        setOrigins(x, y, z, value);
    }
    // Setting this origin late is harmless: the vertices addVertex stored before it have values
    // that are not finite, and those stay the same whatever is subtracted.
    if (!hasValueOrigin && std::isfinite(value)) {
        valueOrigin = value;
        hasValueOrigin = true;
    }
    LineVertex vertex;
    if (!offsetVertex(x, y, z, value, vertex)) {
        return false;
    }
    // Only the last polyline can grow in the contiguous list. When vertices come for polylines 0,
    // 1, 0, 1, both already started, the first vertex for 1 is appended, and the second ones for 0
    // and 1 go to the side list.
    if (index + 1 == polylines.size() && strayVertices.empty()) {
        polylines.appendVertex(vertex);
    } else {
        strayVertices.push_back({static_cast<uint32_t>(index), vertex});
    }
    return true;
}

// Rebuilds the list in two passes: the first lays out each polyline's own vertices with room for
// its stray ones behind them, the second fills that room.
void RealUnitLines::settleStrayVertices() {
    if (strayVertices.empty()) {
        return;
    }
    std::vector<size_t> strayCounts(polylines.size(), 0);
    for (const StrayVertex& stray : strayVertices) {
        ++strayCounts[stray.polyline];
    }
    // Where each polyline's next stray vertex goes in the settled list.
    std::vector<size_t> next(polylines.size());
    PolylineList settled;
    settled.reserve(polylines.size(), polylines.vertexCount() + strayVertices.size());
    for (size_t index = 0; index < polylines.size(); ++index) {
        const ConstPolylineView own = polylines[index];
        const PolylineView room = settled.appendPolyline(own.size() + strayCounts[index]);
        std::copy(own.begin(), own.end(), room.begin());
        // If polyline 0 has 2 vertices and 1 stray, and polyline 1 has 3 vertices, their runs
        // start at 0 and 3, and next holds 2 and 6.
        next[index] = settled.firstVertex(index) + own.size();
    }
    const PolylineView vertices = settled.vertices();
    for (const StrayVertex& stray : strayVertices) {
        vertices[next[stray.polyline]++] = stray.vertex;
    }
    polylines = std::move(settled);
    // Swapping with a temporary gives the memory back, which clear() need not do. The empty list
    // also lets addVertex append directly again.
    std::vector<StrayVertex>().swap(strayVertices);
}

void RealUnitLines::dropLastPolyline() {
    if (polylines.empty()) {
        return;
    }
    const auto last = static_cast<uint32_t>(polylines.size() - 1);
    // Its stray vertices must go too: they refer to it by index and would otherwise join the next
    // polyline started under that index.
    strayVertices.erase(std::remove_if(strayVertices.begin(), strayVertices.end(),
                                       [&](const StrayVertex& stray) { return stray.polyline == last; }),
                        strayVertices.end());
    polylines.removeLastPolyline();
}

size_t RealUnitLines::filledPolylineCount() {
    // A polyline may have nothing but stray vertices so far and would be counted as empty without
    // this.
    settleStrayVertices();
    size_t filled = 0;
    for (const ConstPolylineView polyline : polylines) {
        filled += polyline.empty() ? 0 : 1;
    }
    return filled;
}

void RealUnitLines::warn(const std::string& message) {
    std::cerr << message << std::endl;
    warnings.push_back(message);
}

void RealUnitLines::reportCut(const std::string& where) {
    const size_t complete = filledPolylineCount();
    if (complete == 0) {
        throw std::runtime_error(where + "; no complete polyline before the cut");
    }
    warn(where + "; " + std::to_string(complete) + " complete polylines loaded");
}

void RealUnitLines::setValueChoice(std::vector<std::string> names, std::string chosen) {
    valueNames = std::move(names);
    valueName = std::move(chosen);
}

void RealUnitLines::addPolylineValues(std::string name, std::vector<float> values) {
    polylineValues.push_back({std::move(name), std::move(values)});
}

void RealUnitLines::addGroup(std::string name, std::vector<uint32_t> polylineIndices) {
    groups.push_back({std::move(name), std::move(polylineIndices)});
}

void RealUnitLines::moveFittedInto(LineDataset& dataset) {
    // Comes first, so that a polyline whose vertices are all stray is not taken for an empty one
    // and removed.
    settleStrayVertices();
    // Values and members are matched to the numbering before the removal below.
    const std::vector<size_t> kept = keptIndices(polylines);
    for (PolylineValues& array : polylineValues) {
        keepValuesOf(array.values, kept);
    }
    for (PolylineGroup& group : groups) {
        renumberMembers(group.polylines, kept);
    }
    polylines.removeEmptyPolylines();
    polylines.releaseUnusedMemory();
    // Has to be settled before the mapping overwrites the offsets. Removing empty polylines takes
    // no vertex away, so bounds a reader measured still hold.
    const OffsetBounds bounds = measuredBounds ? *measuredBounds : measureOffsets(polylines.vertices());
    const UnitMap map = unitMapOf(bounds);
    // The runs do not overlap, so each task changes only vertices of its own.
    forEachRun(polylines.vertices(), [&](size_t, PolylineView part) {
        for (LineVertex& vertex : part) {
            map.apply(vertex);
        }
    });

    dataset.fitted = true;
    // Without a vertex the bounds are still infinite and must not reach the dataset. With an
    // origin of 500000 and offsets from -2 to 6, the original bounds become 499998 and 500006.
    if (bounds.hasVertex) {
        for (int axis = 0; axis < 3; ++axis) {
            dataset.originalBoundsMin[axis] = positionOrigin[axis] + bounds.positionMin[axis];
            dataset.originalBoundsMax[axis] = positionOrigin[axis] + bounds.positionMax[axis];
        }
    }
    if (bounds.hasValue) {
        dataset.originalDataMin = valueOrigin + bounds.valueMin;
        dataset.originalDataMax = valueOrigin + bounds.valueMax;
    }
    // The members moved from here on are left in no defined state, so the object is assigned
    // afresh at the end, which also resets the origins and the measured bounds.
    dataset.polylines = std::move(polylines);
    dataset.loadWarnings = std::move(warnings);
    dataset.valueNames = std::move(valueNames);
    dataset.valueName = std::move(valueName);
    dataset.polylineValues = std::move(polylineValues);
    dataset.groups = std::move(groups);
    *this = RealUnitLines();
}

LineDataset groupDataset(const LineDataset& source, size_t group) {
    const PolylineGroup& members = source.groups.at(group);
    // The fitting divided by this length, so multiplying by it undoes the scale. When all points
    // coincide it is 0, and each position returns to the minimum corner.
    double longestSide = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        longestSide = std::max(longestSide, source.originalBoundsMax[axis] - source.originalBoundsMin[axis]);
    }
    RealUnitLines lines;
    for (const uint32_t member : members.polylines) {
        const ConstPolylineView polyline = source.polylines.at(member);
        const size_t index = lines.startPolyline(polyline.size());
        for (const LineVertex& vertex : polyline) {
            // Preprocessing marks polyline ends by a negative x; positions are never below 0.
            const float unit[3] = {std::fabs(vertex.position[0]), vertex.position[1], vertex.position[2]};
            double position[3];
            for (int axis = 0; axis < 3; ++axis) {
                // With a minimum of 10 and a longest side of 4, a stored 0.5 goes back to 12.
                position[axis] = source.originalBoundsMin[axis] + double(unit[axis]) * longestSide;
            }
            // The first vertex added sets new origins, so the fitting that follows spans this
            // group and not the whole source.
            lines.addVertex(index, position[0], position[1], position[2], originalDataValue(source, vertex.data));
        }
    }
    for (const PolylineValues& array : source.polylineValues) {
        std::vector<float> values;
        // Walks the members in the same order as the loop that started the polylines, so values[i]
        // belongs to new polyline i, even if a member is listed twice.
        for (const uint32_t member : members.polylines) {
            values.push_back(array.values.at(member));
        }
        lines.addPolylineValues(array.name, std::move(values));
    }
    lines.setValueChoice(source.valueNames, source.valueName);
    LineDataset dataset;
    dataset.fileName = source.fileName + ": " + members.name;
    lines.moveFittedInto(dataset);
    // Needs the fitted polylines that moveFittedInto has just put into the dataset. No groups were
    // added, so the new dataset has none.
    preprocessLines(dataset);
    return dataset;
}
