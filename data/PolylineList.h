#pragma once
// The polylines of a dataset, stored flat: the vertices of all polylines one after another in one
// array, and for each polyline where its vertices end.
//
// Memory: 20 bytes per vertex and 4 bytes per polyline, nothing else. The vertex array is huge-page
// memory (VertexMemory.h) that grows by moving its pages, never by copying them, so a list grown
// vertex by vertex peaks at its final size plus the growth step, and a list reserved at a bound
// taken from the file (releaseUnusedMemory afterwards) never moves at all.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "data/VertexMemory.h"

// One polyline vertex; byte for byte the GPU vertex record (stride 20, no padding).
struct LineVertex {
    float position[3];  // after preprocessing: clamped to [0, 1]; x negated at polyline ends
    float data;         // after preprocessing: clamped to [0, 1], then normalised to the data range
    float curvature;    // negative until an angle is computed; afterwards 1 = sharpest angle
};
static_assert(sizeof(LineVertex) == 20, "LineVertex must match the 20-byte GPU vertex record");

// One polyline on its own, as readers build it before it joins a list. Its memory comes from the
// huge-page slabs of VertexMemory.h.
using Polyline = std::vector<LineVertex, VertexAllocator<LineVertex>>;

// The vertices of one polyline inside a list: valid until the list grows, shrinks or is cleared.
template <typename Vertex>
class VertexRun {
public:
    VertexRun() = default;
    VertexRun(Vertex* first, size_t count) : first_(first), count_(count) {}
    // A run of vertices is also a run of const vertices.
    template <typename Mutable>
    VertexRun(const VertexRun<Mutable>& run) : first_(run.begin()), count_(run.size()) {}
    template <typename Const = Vertex, typename = std::enable_if_t<std::is_const<Const>::value>>
    VertexRun(const Polyline& polyline) : first_(polyline.data()), count_(polyline.size()) {}

    Vertex* begin() const { return first_; }
    Vertex* end() const { return first_ + count_; }
    Vertex* data() const { return first_; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Vertex& operator[](size_t index) const { return first_[index]; }
    Vertex& front() const { return first_[0]; }
    Vertex& back() const { return first_[count_ - 1]; }

private:
    Vertex* first_ = nullptr;
    size_t count_ = 0;
};
using PolylineView = VertexRun<LineVertex>;
using ConstPolylineView = VertexRun<const LineVertex>;

class PolylineList {
public:
    // Walks the polylines in order, giving a view of each.
    template <typename List, typename View>
    class Iterator {
    public:
        Iterator(List* list, size_t index) : list_(list), index_(index) {}
        View operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_; }
        bool operator!=(const Iterator& other) const { return index_ != other.index_; }

    private:
        List* list_;
        size_t index_;
    };
    using iterator = Iterator<PolylineList, PolylineView>;
    using const_iterator = Iterator<const PolylineList, ConstPolylineView>;

    PolylineList() = default;
    PolylineList(std::initializer_list<Polyline> polylines);
    // Copies of polylines, in their order.
    PolylineList(const std::vector<Polyline>& polylines);
    PolylineList(const PolylineList& other);
    PolylineList(PolylineList&& other) noexcept;
    PolylineList& operator=(const PolylineList& other);
    PolylineList& operator=(PolylineList&& other) noexcept;
    ~PolylineList();

    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    size_t vertexCount() const { return vertexCount_; }
    // Where polyline index starts in vertices(): the vertices of the polylines before it.
    size_t firstVertex(size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

    PolylineView operator[](size_t index) { return {vertices_ + firstVertex(index), polylineSize(index)}; }
    ConstPolylineView operator[](size_t index) const {
        return {vertices_ + firstVertex(index), polylineSize(index)};
    }
    // operator[] that throws std::out_of_range for an index past the end.
    ConstPolylineView at(size_t index) const;
    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // Every vertex, polyline after polyline.
    PolylineView vertices() { return {vertices_, vertexCount_}; }
    ConstPolylineView vertices() const { return {vertices_, vertexCount_}; }

    // Appends a polyline of count vertices, uninitialised, for the caller to fill.
    PolylineView appendPolyline(size_t count);
    // Appends a copy of polyline.
    void push_back(ConstPolylineView polyline);
    // Appends vertex to the last polyline; expects one (appendPolyline(0) starts an empty one).
    void appendVertex(const LineVertex& vertex);
    // Appends copies of the polylines of other, in their order.
    void append(const PolylineList& other);
    // For a reader that converts vertices on several threads before it knows where its polylines
    // end: makes room for count vertices after the present ones and returns it. The reader writes
    // vertices anywhere in the room, then appends them as polylines with appendPolylineFromRoom,
    // in order. Nothing else may grow the list meanwhile.
    PolylineView spareRoom(size_t count);
    // Appends a polyline of the count vertices stored from index `first` on (an index into the
    // list's storage, as vertices() counts: at or after the end of the present vertices, inside the
    // room spareRoom made). They move down to the end of the list.
    PolylineView appendPolylineFromRoom(size_t first, size_t count);
    // Room for this many polylines and vertices in all, so that appending up to them moves nothing.
    void reserve(size_t polylines, size_t vertices);
    // Room for count more vertices, grown by the same steps as appending grows it.
    void reserveMoreVertices(size_t count) { growVertices(count); }
    // Gives the memory reserved beyond the vertices back to the system.
    void releaseUnusedMemory();
    // Removes the polylines that hold no vertex, keeping the others in order.
    void removeEmptyPolylines();
    // Removes the last polyline; expects one.
    void removeLastPolyline();
    // Removes every polyline and frees the memory.
    void clear();

private:
    size_t polylineSize(size_t index) const { return ends_[index] - firstVertex(index); }
    // Makes room for vertexCount_ + count vertices; throws std::bad_alloc beyond 2^32 - 1 vertices,
    // which the 32-bit polyline ends cannot address.
    void growVertices(size_t count);
    void resizeVertexCapacity(size_t capacity);

    LineVertex* vertices_ = nullptr;
    size_t vertexCount_ = 0;
    size_t vertexCapacity_ = 0;
    std::vector<uint32_t> ends_;  // ends_[i]: one past the last vertex of polyline i
};

// polylines as one list, in their order. Each is freed as soon as it is copied, so the two forms
// together take little more than the larger of them.
PolylineList joinPolylines(std::vector<Polyline>&& polylines);
