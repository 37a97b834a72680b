#pragma once
// Polylines as a reader finds them in a file that holds real units (millimetres, metres, any
// range of data values), gathered vertex by vertex and then fitted into the unit cube that the
// rest of the viewer works in. Every reader but the ".obj" one fills one of these.
//
// Memory: 20 bytes per vertex and 4 per polyline (PolylineList.h), plus what its growth reserves
// beyond the vertices. A vertex added to a polyline other than the last (a CSV file whose rows of
// one line id are not together) waits in a side list of 24 bytes per vertex until the polylines
// are put in order. The fitting works in place and adds nothing.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/LineDataset.h"

// The failure text for a position that addVertex refused, naming its coordinates.
std::string badPositionText(double x, double y, double z);

// The range of the offsets RealUnitLines stores (see offsetVertex) over some vertices: of their
// positions, and of their values that are finite. Starts empty.
struct OffsetBounds {
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    float positionMin[3] = {kInfinity, kInfinity, kInfinity};
    float positionMax[3] = {-kInfinity, -kInfinity, -kInfinity};
    float valueMin = kInfinity;
    float valueMax = -kInfinity;
    bool hasVertex = false;
    bool hasValue = false;

    // Inline: readers call it for every vertex.
    void include(const LineVertex& vertex) {
        for (int axis = 0; axis < 3; ++axis) {
            positionMin[axis] = std::min(positionMin[axis], vertex.position[axis]);
            positionMax[axis] = std::max(positionMax[axis], vertex.position[axis]);
        }
        hasVertex = true;
        if (std::isfinite(vertex.data)) {
            hasValue = true;
            valueMin = std::min(valueMin, vertex.data);
            valueMax = std::max(valueMax, vertex.data);
        }
    }
    void include(const OffsetBounds& other);
};

class RealUnitLines {
public:
    // Starts a new, empty polyline after the others and returns its index. reserveHint is only a
    // capacity hint: callers bound it by what the rest of the file can hold, never by a count
    // taken on trust from a header.
    size_t startPolyline(size_t reserveHint = 0);
    // Room for count polylines in all, for a reader that knows how many the file holds; a bound
    // taken from the file, never from a count in a header.
    void reservePolylines(size_t count) { polylines.reserve(count, polylines.vertexCount()); }
    // Appends a vertex to polyline `index` (from startPolyline). Returns false and stores nothing
    // when x, y or z is not a finite number, or lies so far from the first vertex that the
    // distance leaves the float range. A value that is not finite is kept: it takes no part in
    // the data range and preprocessing clamps it (NaN and -inf to 0, inf to 1).
    bool addVertex(size_t index, double x, double y, double z, double value);
    // For readers that convert vertices on several threads: setOrigins first, with the position
    // and value of the file's first vertex (the origins addVertex would take from it), then
    // offsetVertex on any thread and addPolylineFromRoom in file order. The result is that of
    // addVertex.
    void setOrigins(double x, double y, double z, double value);
    // Fills vertex with the stored form addVertex gives these numbers; false when addVertex would
    // refuse them (see there). Expects the position origin to be set.
    bool offsetVertex(double x, double y, double z, double value, LineVertex& vertex) const;
    // For readers that convert vertices on several threads straight into place (see
    // PolylineList::spareRoom): room for count vertices from offsetVertex after the present ones,
    // then addPolylineFromRoom in file order. Expects no vertex added to an earlier polyline.
    PolylineView spareRoom(size_t count) { return polylines.spareRoom(count); }
    void addPolylineFromRoom(size_t first, size_t count) { polylines.appendPolylineFromRoom(first, count); }
    // For a reader that measured the bounds of exactly the vertices it added (OffsetBounds::include
    // over the vertices from offsetVertex, in any order): moveFittedInto takes them rather than
    // measuring the vertices again.
    void setMeasuredBounds(const OffsetBounds& bounds) { measuredBounds = bounds; }
    // Removes the last polyline, the one a file cut short left unfinished. No-op when empty.
    void dropLastPolyline();

    size_t polylineCount() const { return polylines.size(); }
    size_t vertexCount() const { return polylines.vertexCount() + strayVertices.size(); }
    // Polylines that hold at least one vertex.
    size_t filledPolylineCount();

    // Writes message to stderr and keeps it for the dataset's loadWarnings.
    void warn(const std::string& message);
    // The value arrays the file offers and the one the values come from (empty: none), for the
    // dataset's valueNames and valueName.
    void setValueChoice(std::vector<std::string> names, std::string chosen);
    // A value for each polyline started so far (values[i] belongs to polyline i), for the
    // dataset's polylineValues.
    void addPolylineValues(std::string name, std::vector<float> values);
    // A named group of the polylines started so far, by their indices, for the dataset's groups.
    void addGroup(std::string name, std::vector<uint32_t> polylineIndices);
    // For a file that ends before its data do: with no vertex read, throws std::runtime_error
    // "<where>; no complete polyline before the cut"; otherwise warns "<where>; N complete
    // polylines loaded" (N = filledPolylineCount). Call after dropping the unfinished polyline.
    void reportCut(const std::string& where);

    // Replaces dataset.polylines by the collected polylines, empty ones left out, fitted into the
    // unit cube (see LineDataset: the corner of the bounds goes to the origin, the longest side
    // becomes 1, the data range becomes [0, 1]); sets fitted, the original bounds and data range
    // (left at their initial values when there is no vertex, or no finite value) and
    // loadWarnings, valueNames, valueName, polylineValues and groups (the values and group members
    // of empty polylines left out, the group members renumbered to the kept polylines). Positions and values come out within float rounding
    // of the exact map. Leaves this object empty; the polylines move without a copy.
    void moveFittedInto(LineDataset& dataset);

private:
    // Vertices hold their position and value as float offsets from the first vertex and the
    // first finite value: the offsets keep the precision of the data's own extent, which the
    // raw coordinates would lose in float when they are large (UTM coordinates, timestamps).
    // A vertex of a polyline that was no longer the last when it came.
    struct StrayVertex {
        uint32_t polyline;
        LineVertex vertex;
    };
    // Moves the stray vertices to the ends of their polylines, in the order they came.
    void settleStrayVertices();

    PolylineList polylines;
    // Once there is one, every later vertex goes here too, so that each polyline's vertices stay
    // in the order they came: its own run in the list, then its stray ones.
    std::vector<StrayVertex> strayVertices;
    std::vector<std::string> warnings;
    std::vector<std::string> valueNames;
    std::string valueName;
    std::vector<PolylineValues> polylineValues;
    std::vector<PolylineGroup> groups;
    std::optional<OffsetBounds> measuredBounds;
    double positionOrigin[3] = {0.0, 0.0, 0.0};
    bool hasPositionOrigin = false;
    double valueOrigin = 0.0;
    bool hasValueOrigin = false;
};

// A dataset of the polylines of source.groups[group] alone, as a file holding only them would
// load: their vertices and values taken back into the file's units and fitted anew, then
// preprocessed; the group's share of every per-polyline array comes along, the value names stay,
// and fileName is "<source fileName>: <group name>". source is a fitted dataset after
// preprocessLines; group must be an index into its groups.
LineDataset groupDataset(const LineDataset& source, size_t group);
