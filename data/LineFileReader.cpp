#include "data/LineFileReader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>

#include "data/FileBuffer.h"
#include "data/LineStateMachine.h"
#include "data/WorkerThreads.h"

namespace {

// A block parsed ahead gives up after this many messages, and the calling thread parses it again
// writing them at once: otherwise a binary file would make a block hold more messages than text.
constexpr size_t kMaxMessagesPerBlock = 1024;

enum class BlockStatus { Free, Read, Parsing, Parsed };

struct Block {
    char* text = nullptr;  // blockSize characters of the ring's buffer
    size_t length = 0;     // characters of text that belong to this block
    bool startsAtLineStart = true;
    BlockStatus status = BlockStatus::Free;
    // The parse ahead (status Parsed): started as a fresh parser at the block's first character,
    // with lineNumber 0, so its line numbers count from the block's first line.
    LineParser parsed;
    std::vector<ParseMessage> messages;
};

// Parses the block as if it began in the state a well-formed file has at a line start.
void parseAhead(Block& block) {
    block.messages.clear();
    block.parsed = LineParser();
    block.parsed.lineNumber = 0;
    block.parsed.messages = &block.messages;
    block.parsed.maxMessages = kMaxMessagesPerBlock;
    block.parsed.gaveUp = !block.startsAtLineStart;
    try {
        parseLineChunk(block.parsed, block.text, block.text + block.length);
    } catch (const std::bad_alloc&) {
        // The calling thread parses the block again and meets the shortage itself.
        block.parsed = LineParser();
        block.parsed.gaveUp = true;
    }
}

// The blocks of a read, in file order: a ring that the calling thread fills and empties and from
// which helper threads take blocks to parse ahead.
class BlockRing {
public:
    BlockRing(size_t blockCount, size_t blockSize)
        : buffer_(allocateFileBuffer(blockCount * blockSize)), blocks_(blockCount) {
        for (size_t i = 0; i < blockCount; ++i) {
            blocks_[i].text = buffer_.get() + i * blockSize;
        }
    }

    ~BlockRing() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        helperWake_.notify_all();
        joinThreads(helpers_);
    }

    BlockRing(const BlockRing&) = delete;
    BlockRing& operator=(const BlockRing&) = delete;

    void startHelpers(unsigned count) {
        helpers_ = startThreads(count, [this] { runHelper(); });
    }

    // The block to read into next, or null while every block is in use.
    Block* freeBlock() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return inUse_ == blocks_.size() ? nullptr : &blocks_[(oldest_ + inUse_) % blocks_.size()];
    }

    void submit(Block& block) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            block.status = BlockStatus::Read;
            ++inUse_;
        }
        helperWake_.notify_one();
    }

    bool empty() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return inUse_ == 0;
    }

    // The oldest block in use, parsed ahead: by a helper, or by the calling thread when none runs.
    Block& takeOldest() {
        std::unique_lock<std::mutex> lock(mutex_);
        Block& block = blocks_[oldest_];
        if (helpers_.empty()) {
            lock.unlock();
            parseAhead(block);
        } else {
            blockParsed_.wait(lock, [&] { return block.status == BlockStatus::Parsed; });
        }
        return block;
    }

    void releaseOldest() {
        const std::lock_guard<std::mutex> lock(mutex_);
        blocks_[oldest_].status = BlockStatus::Free;
        oldest_ = (oldest_ + 1) % blocks_.size();
        --inUse_;
    }

private:
    void runHelper() {
        while (Block* block = takeForHelper()) {
            parseAhead(*block);
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                block->status = BlockStatus::Parsed;
            }
            blockParsed_.notify_one();
        }
    }

    // The first block in file order that waits to be parsed; null once the ring stops.
    Block* takeForHelper() {
        std::unique_lock<std::mutex> lock(mutex_);
        Block* found = nullptr;
        helperWake_.wait(lock, [&] {
            for (size_t i = 0; i < inUse_ && found == nullptr; ++i) {
                Block& block = blocks_[(oldest_ + i) % blocks_.size()];
                found = block.status == BlockStatus::Read ? &block : nullptr;
            }
            return stopping_ || found != nullptr;
        });
        if (stopping_) {
            return nullptr;
        }
        found->status = BlockStatus::Parsing;
        return found;
    }

    FileBuffer buffer_;
    std::vector<Block> blocks_;
    std::vector<std::thread> helpers_;
    std::mutex mutex_;
    std::condition_variable helperWake_;
    std::condition_variable blockParsed_;
    size_t oldest_ = 0;  // index of the oldest block in use
    size_t inUse_ = 0;   // blocks submitted and not yet released
    bool stopping_ = false;
};

// Fills blocks from the stream so that each ends at its last LF; the rest is carried over to the
// next block. A block without any LF (a line longer than a block) is cut where it is full.
class BlockReader {
public:
    BlockReader(std::istream& stream, uint64_t size, size_t blockSize)
        : stream_(stream), remaining_(size), blockSize_(blockSize) {}

    bool done() const { return remaining_ == 0 && carryLength_ == 0; }

    void fill(Block& block) {
        // The carry lies behind the previous block's text, whose buffer the ring refills only
        // after this one.
        if (carryLength_ > 0) {
            std::memcpy(block.text, carry_, carryLength_);
        }
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(blockSize_ - carryLength_, remaining_));
        stream_.read(block.text + carryLength_, static_cast<std::streamsize>(wanted));
        const auto got = static_cast<size_t>(stream_.gcount());
        remaining_ = got < wanted ? 0 : remaining_ - got;
        const size_t filled = carryLength_ + got;

        block.startsAtLineStart = atLineStart_;
        const size_t lastLf =
            remaining_ == 0 ? std::string_view::npos : std::string_view(block.text, filled).rfind('\n');
        block.length = lastLf == std::string_view::npos ? filled : lastLf + 1;
        carry_ = block.text + block.length;
        carryLength_ = filled - block.length;
        atLineStart_ = remaining_ == 0 || lastLf != std::string_view::npos;
    }

private:
    std::istream& stream_;
    uint64_t remaining_;  // bytes still to be read from the stream
    size_t blockSize_;
    const char* carry_ = nullptr;  // the start of the last block's unfinished line
    size_t carryLength_ = 0;
    bool atLineStart_ = true;  // whether the next block starts at a line start
};

bool atCleanLineStart(const LineParser& parser) {
    return parser.state == ParserState::Scan && parser.tokenLength == 0 &&
           parser.componentIndex == 0;
}

// The vertices that the block completed before its first "v" record took the position that the
// text before the block left.
void giveIncomingPosition(LineParser& parsed, const float (&position)[3]) {
    size_t remaining = parsed.verticesWithoutPosition;
    const auto patch = [&](Polyline& polyline) {
        for (size_t i = 0; i < polyline.size() && remaining > 0; ++i, --remaining) {
            std::memcpy(polyline[i].position, position, sizeof position);
        }
    };
    for (size_t i = 0; i < parsed.polylineList.size() && remaining > 0; ++i) {
        patch(parsed.polylineList[i]);
    }
    patch(parsed.currentPolyline);
}

void appendVertices(Polyline& target, Polyline& source) {
    if (target.empty()) {
        target = std::move(source);
    } else {
        target.insert(target.end(), source.begin(), source.end());
    }
}

// Joins a block parsed ahead from a clean line start to the text before it: the serial parser
// ends as if it had parsed the block itself.
void adoptParsedBlock(LineParser& serial, Block& block) {
    LineParser& parsed = block.parsed;
    giveIncomingPosition(parsed, serial.pendingVertex.position);
    for (const ParseMessage& message : block.messages) {
        writeParseMessage(std::cerr, message, serial.lineNumber);
    }

    if (parsed.polylineList.empty()) {
        appendVertices(serial.currentPolyline, parsed.currentPolyline);
    } else {
        appendVertices(serial.currentPolyline, parsed.polylineList.front());
        serial.polylineList.push_back(std::move(serial.currentPolyline));
        std::move(parsed.polylineList.begin() + 1, parsed.polylineList.end(),
                  std::back_inserter(serial.polylineList));
        serial.currentPolyline = std::move(parsed.currentPolyline);
    }
    parsed.polylineList.clear();

    serial.state = parsed.state;
    std::memcpy(serial.tokenBuffer, parsed.tokenBuffer, sizeof parsed.tokenBuffer);
    serial.tokenLength = parsed.tokenLength;
    std::memcpy(serial.components, parsed.components, sizeof parsed.components);
    serial.componentIndex = parsed.componentIndex;
    if (parsed.positionSet) {
        serial.pendingVertex = parsed.pendingVertex;
    }
    serial.lineNumber += parsed.lineNumber;
}

}  // namespace

const char* loadPhaseLabel(LoadPhase phase) {
    switch (phase) {
    case LoadPhase::Reading:
        return "Reading";
    case LoadPhase::Measuring:
        return "Measuring";
    case LoadPhase::Uploading:
        return "Uploading";
    }
    return "";
}

void setLoadPhase(LoadProgress* progress, LoadPhase phase) {
    if (progress != nullptr) {
        progress->phase = phase;
    }
}

void throwIfCancelled(const LoadProgress* progress) {
    if (progress != nullptr && progress->cancelRequested.load()) {
        throw LoadCancelled();
    }
}

LineReadOptions defaultReadOptions() {
    LineReadOptions options;
    options.helperCount = hardwareThreadCount();
    return options;
}

std::vector<Polyline> readLineText(std::istream& stream, uint64_t size,
                                   const LineReadOptions& options, LoadProgress* progress) {
    if (progress != nullptr) {
        progress->fileSize = size;
        progress->bytesProcessed = 0;
    }
    // No block larger than the text: a small file needs a small buffer.
    const auto blockSize = static_cast<size_t>(
        std::max<uint64_t>(1, std::min<uint64_t>(std::max<size_t>(options.blockSize, 1), size)));
    const uint64_t blockCount = (size + blockSize - 1) / blockSize;
    // A single block is parsed at once, without the cost of starting threads.
    const auto helperCount = static_cast<unsigned>(
        blockCount > 1 ? std::min<uint64_t>(options.helperCount, blockCount) : 0);

    // Two blocks beyond the helpers' keep the reading and joining going while they parse.
    BlockRing ring(helperCount + 2, blockSize);
    ring.startHelpers(helperCount);
    BlockReader reader(stream, size, blockSize);
    LineParser serial;
    uint64_t processed = 0;
    for (;;) {
        throwIfCancelled(progress);
        Block* block = reader.done() ? nullptr : ring.freeBlock();
        if (block != nullptr) {
            reader.fill(*block);
            ring.submit(*block);
            continue;
        }
        if (ring.empty()) {
            break;
        }
        Block& oldest = ring.takeOldest();
        if (!oldest.parsed.gaveUp && atCleanLineStart(serial)) {
            adoptParsedBlock(serial, oldest);
        } else {
            parseLineChunk(serial, oldest.text, oldest.text + oldest.length);
        }
        processed += oldest.length;
        ring.releaseOldest();
        if (progress != nullptr) {
            progress->bytesProcessed = processed;
        }
    }
    return std::move(serial.polylineList);
}
