/*
 * Keeps a flat vertex array and the list of polyline ends in step through every append, removal,
 * copy and move. The vertex count equals the last end, or 0 without polylines, and stays within
 * what a 32-bit end can hold. Appending secures its room first, through growVertices or reserve,
 * and only then changes counts and ends. Both enlarge the array through resizeVertexCapacity,
 * which may move it, so pointers into it have to be taken afterwards.
 */
#include "data/PolylineList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

constexpr size_t kMostVertices = UINT32_MAX;

}  // namespace

PolylineList::PolylineList(std::initializer_list<Polyline> polylines) {
    for (const Polyline& polyline : polylines) {
        push_back(polyline);
    }
}

PolylineList::PolylineList(const std::vector<Polyline>& polylines) {
    for (const Polyline& polyline : polylines) {
        push_back(polyline);
    }
}

// Starts from the empty default members; append then reserves exactly what other holds, so a copy
// carries no spare vertex capacity.
PolylineList::PolylineList(const PolylineList& other) {
    append(other);
}

PolylineList::PolylineList(PolylineList&& other) noexcept
    : vertices_(std::exchange(other.vertices_, nullptr)),
      vertexCount_(std::exchange(other.vertexCount_, 0)),
      vertexCapacity_(std::exchange(other.vertexCapacity_, 0)),
      ends_(std::move(other.ends_)) {
    // A moved-from vector has no guaranteed content; clearing it makes other a valid empty list
    // that matches its zero vertex count.
    other.ends_.clear();
}

PolylineList& PolylineList::operator=(const PolylineList& other) {
    if (this != &other) {
        // The copy is finished before this list is touched, so a failed allocation leaves the old
        // content in place.
        PolylineList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PolylineList& PolylineList::operator=(PolylineList&& other) noexcept {
    if (this != &other) {
        // Frees the own memory first, so that the swaps leave other empty and usable.
        clear();
        std::swap(vertices_, other.vertices_);
        std::swap(vertexCount_, other.vertexCount_);
        std::swap(vertexCapacity_, other.vertexCapacity_);
        ends_.swap(other.ends_);
    }
    return *this;
}

PolylineList::~PolylineList() {
    clear();
}

ConstPolylineView PolylineList::at(size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("polyline index past the end");
    }
    return (*this)[index];
}

PolylineView PolylineList::appendPolyline(size_t count) {
    growVertices(count);
    ends_.reserve(ends_.size() + 1);  // before the vertex count moves, so that a failure changes nothing
    LineVertex* first = vertices_ + vertexCount_;
    vertexCount_ += count;
    ends_.push_back(static_cast<uint32_t>(vertexCount_));
    return {first, count};
}

void PolylineList::push_back(ConstPolylineView polyline) {
    const PolylineView room = appendPolyline(polyline.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes;
    // such a polyline only adds an end.
    if (!polyline.empty()) {
        std::memcpy(room.data(), polyline.data(), polyline.size() * sizeof(LineVertex));
    }
}

PolylineView PolylineList::spareRoom(size_t count) {
    growVertices(count);
    return {vertices_ + vertexCount_, count};
}

PolylineView PolylineList::appendPolylineFromRoom(size_t first, size_t count) {
    // The second test guards the third: once first is within the capacity, the subtraction cannot
    // wrap.
    if (first < vertexCount_ || first > vertexCapacity_ || count > vertexCapacity_ - first) {
        throw std::out_of_range("vertices outside the spare room");
    }
    ends_.reserve(ends_.size() + 1);
    LineVertex* destination = vertices_ + vertexCount_;
    // Source and destination may overlap, hence memmove. With 10 vertices present, first 12 and
    // count 5, vertices 12 to 16 move to 10 to 14. The move only goes downwards, so room beyond
    // the moved run keeps its content for the next call.
    if (first != vertexCount_ && count > 0) {
        std::memmove(destination, vertices_ + first, count * sizeof(LineVertex));
    }
    vertexCount_ += count;
    ends_.push_back(static_cast<uint32_t>(vertexCount_));
    return {destination, count};
}

void PolylineList::appendVertex(const LineVertex& vertex) {
    growVertices(1);
    vertices_[vertexCount_] = vertex;
    ++vertexCount_;
    ++ends_.back();
}

void PolylineList::append(const PolylineList& other) {
    // The loop below would otherwise push into the very vector it walks.
    if (&other == this) {
        const PolylineList copy(other);
        append(copy);
        return;
    }
    reserve(size() + other.size(), vertexCount_ + other.vertexCount_);
    if (other.vertexCount_ > 0) {
        std::memcpy(vertices_ + vertexCount_, other.vertices_, other.vertexCount_ * sizeof(LineVertex));
    }
    // The ends of other shift by the vertices already here: after 5 vertices, ends 2 and 6 become
    // 7 and 11. The count is raised only after the loop, which needs the old one.
    for (const uint32_t end : other.ends_) {
        ends_.push_back(static_cast<uint32_t>(vertexCount_ + end));
    }
    vertexCount_ += other.vertexCount_;
}

void PolylineList::reserve(size_t polylines, size_t vertices) {
    if (vertices > kMostVertices) {
        throw std::bad_alloc();
    }
    ends_.reserve(polylines);
    if (vertices > vertexCapacity_) {
        resizeVertexCapacity(vertices);
    }
}

void PolylineList::releaseUnusedMemory() {
    if (vertices_ != nullptr && vertexCapacity_ > vertexCount_) {
        resizeVertexCapacity(vertexCount_);
    }
    ends_.shrink_to_fit();
}

// An empty polyline repeats the end before it, so dropping repeated ends drops the empty ones, and
// no vertex has to move. Ends 0, 3, 3, 7 become 0, 3, 7, and then 3, 7 once the leading 0 is gone.
void PolylineList::removeEmptyPolylines() {
    const auto last = std::unique(ends_.begin(), ends_.end());
    // A leading empty polyline ends at 0, where no other polyline ends.
    const auto firstFilled = ends_.begin() != last && ends_.front() == 0 ? ends_.begin() + 1 : ends_.begin();
    ends_.erase(last, ends_.end());
    ends_.erase(ends_.begin(), firstFilled);
}

// The vertices stay in the array as spare capacity; only the count falls back to the previous end.
void PolylineList::removeLastPolyline() {
    ends_.pop_back();
    vertexCount_ = ends_.empty() ? 0 : ends_.back();
}

void PolylineList::clear() {
    if (vertices_ != nullptr) {
        releaseVertexMemory(vertices_, vertexCapacity_ * sizeof(LineVertex));
    }
    vertices_ = nullptr;
    vertexCount_ = 0;
    vertexCapacity_ = 0;
    // Swapping with a temporary frees the vector's memory, which its own clear would keep.
    std::vector<uint32_t>().swap(ends_);
}

void PolylineList::growVertices(size_t count) {
    // Compared with the room left rather than as a sum, which could overflow for a huge count.
    if (count > kMostVertices - vertexCount_) {
        throw std::bad_alloc();
    }
    const size_t needed = vertexCount_ + count;
    if (needed <= vertexCapacity_) {
        return;
    }
    // Half as much again: the pages move rather than copy, and what is reserved beyond the
    // vertices is address space until it is written.
    const size_t grown = std::min(kMostVertices, vertexCapacity_ + vertexCapacity_ / 2 + 64);
    // From nothing the capacity grows to 64, then 160, then 304 vertices; a request above the step
    // gets exactly what it needs.
    resizeVertexCapacity(std::max(needed, grown));
}

void PolylineList::resizeVertexCapacity(size_t capacity) {
    // Reached when releaseUnusedMemory finds a list without vertices; the other callers only ask
    // for more than the present capacity.
    if (capacity == 0) {  // no vertex left to keep
        releaseVertexMemory(vertices_, vertexCapacity_ * sizeof(LineVertex));
        vertices_ = nullptr;
    } else {
        vertices_ = static_cast<LineVertex*>(resizeVertexMemory(vertices_, vertexCapacity_ * sizeof(LineVertex),
                                                                capacity * sizeof(LineVertex)));
    }
    vertexCapacity_ = capacity;
}

PolylineList joinPolylines(std::vector<Polyline>&& polylines) {
    // Counted in advance so that one reservation covers everything and the copying below never
    // grows the array.
    size_t vertices = 0;
    for (const Polyline& polyline : polylines) {
        vertices += polyline.size();
    }
    PolylineList joined;
    joined.reserve(polylines.size(), vertices);
    for (Polyline& polyline : polylines) {
        joined.push_back(polyline);
        Polyline().swap(polyline);
    }
    std::vector<Polyline>().swap(polylines);
    return joined;
}
