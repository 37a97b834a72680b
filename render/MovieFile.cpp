/*
 * Turns a sequence of RGBA frames into an H.264 MP4 through FFmpeg. The calls must run in order:
 * open builds the container, codec, converter and header, addFrame converts and encodes one
 * picture, finish flushes and renames. All state lives in the Encoder, whose destructor is the one
 * place that releases FFmpeg's objects and deletes the temporary file. Dropping the Encoder at any
 * point therefore abandons the movie, and the final path is touched only by the last rename.
 */
#include "render/MovieFile.h"

#include <atomic>
#include <filesystem>
#include <system_error>

#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

struct MovieFile::Encoder {
    std::string path;
    std::string temporaryPath;
    int32_t width = 0;
    int32_t height = 0;
    int64_t nextFrame = 0;
    AVFormatContext* container = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* converter = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Guards addFrame and finish: after a failed open the Encoder still exists, but this stays
    // false and both report that the movie is not open.
    bool headerWritten = false;

    ~Encoder() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(converter);
        avcodec_free_context(&codec);
        if (container != nullptr) {
            // avformat_free_context frees the streams along with the container but does not close
            // the output file, so that comes first.
            if (container->pb != nullptr)
                avio_closep(&container->pb);
            avformat_free_context(container);
        }
        // Empty once finish has renamed the file, or when open rejected the size before choosing a
        // name; otherwise the partial file goes. The error is ignored because the file may never
        // have been created.
        if (!temporaryPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove(temporaryPath, ignored);
        }
    }

    // Messages name the path the caller asked for, not the temporary one.
    Result failure(const std::string& reason) const { return {"cannot write " + path + ": " + reason}; }

    Result failure(const char* step, int code) const {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return failure(std::string(step) + ": " + text);
    }

    Result openCodec(int32_t framesPerSecond);
    Result openContainer();
    Result makeConverter();
    Result drain(bool flushing);
};

namespace {

// A name in the movie's own folder, so that the final rename stays on one file system.
std::string temporaryPathBeside(const std::string& path) {
    // The process id and the counter keep two movies in one folder apart: process 4242 gets
    // .filumen-4242-0-movie.part.mp4, then .filumen-4242-1-movie.part.mp4.
    static std::atomic<int> counter{0};
    const std::filesystem::path target(path);
    const std::string name =
        ".filumen-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-movie.part.mp4";
    return (target.parent_path() / name).string();
}

}  // namespace

// Needs the container from openContainer, both for its format flags and as the owner of the new
// stream.
Result MovieFile::Encoder::openCodec(int32_t framesPerSecond) {
    // libx264 is preferred by name because the crf option set below is its own; another H.264
    // encoder is only the fallback.
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr)
        h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (h264 == nullptr)
        return failure("this FFmpeg has no H.264 encoder");
    codec = avcodec_alloc_context3(h264);
    if (codec == nullptr)
        return failure("out of memory");
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so addFrame can use a plain frame count as the timestamp.
    codec->time_base = AVRational{1, framesPerSecond};
    codec->framerate = AVRational{framesPerSecond, 1};
    // Key frames are at most one second apart, which keeps seeking quick.
    codec->gop_size = framesPerSecond;
    // These four only label the stream. They must agree with what makeConverter sets up; the
    // transfer stays sRGB because the conversion changes matrix and range, not the curve.
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    // Lines are thin: a quality close to the source rather than the encoder's default.
    av_opt_set(codec->priv_data, "crf", "18", 0);
    // MP4 keeps the codec's parameter sets in its header rather than in the packets; the flag has
    // to be set before avcodec_open2 to take effect.
    if (container->oformat->flags & AVFMT_GLOBALHEADER)
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int code = avcodec_open2(codec, h264, nullptr);
    if (code < 0)
        return failure("cannot open the H.264 encoder", code);
    stream = avformat_new_stream(container, nullptr);
    if (stream == nullptr)
        return failure("out of memory");
    stream->time_base = codec->time_base;
    // Copied after the codec is opened, since only then does it hold the header data the muxer
    // needs.
    code = avcodec_parameters_from_context(stream->codecpar, codec);
    return code < 0 ? failure("cannot set the stream's parameters", code) : Result{};
}

// Allocates the context only; the file itself is created later by avio_open in open.
Result MovieFile::Encoder::openContainer() {
    int code = avformat_alloc_output_context2(&container, nullptr, "mp4", temporaryPath.c_str());
    if (code < 0 || container == nullptr)
        return failure("cannot make an MP4 container", code);
    return Result{};
}

Result MovieFile::Encoder::makeConverter() {
    converter = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                               nullptr, nullptr, nullptr);
    if (converter == nullptr)
        return failure("cannot make the colour converter");
    // From full-range RGB to limited-range BT.709, which players assume for this size of movie.
    sws_setColorspaceDetails(converter, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709),
                             0, 0, 1 << 16, 1 << 16);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (frame == nullptr || packet == nullptr)
        return failure("out of memory");
    // av_frame_get_buffer works out the plane sizes from these three fields, so they are set
    // first.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    const int code = av_frame_get_buffer(frame, 0);
    return code < 0 ? failure("cannot allocate a frame", code) : Result{};
}

// Moves every packet the encoder has ready into the file.
Result MovieFile::Encoder::drain(bool flushing) {
    for (;;) {
        int code = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants more frames before it gives another packet, which is the
        // normal end between frames. While flushing, the end is EOF.
        if (code == AVERROR(EAGAIN) || (flushing && code == AVERROR_EOF))
            return Result{};
        if (code < 0)
            return failure("the encoder failed", code);
        // The muxer may change the stream's time base when it writes the header. At 30 frames per
        // second, frame 1 is tick 1 of 1/30; in a stream of 1/15360 it becomes 512.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // Takes over the packet's data and leaves the packet blank, so the next turn can reuse it
        // without an unref.
        code = av_interleaved_write_frame(container, packet);
        if (code < 0)
            return failure("cannot write a frame", code);
    }
}

// Both are defined here because the unique_ptr needs the complete Encoder to destroy it.
MovieFile::MovieFile() = default;
MovieFile::~MovieFile() = default;

Result MovieFile::open(const std::string& path, int32_t width, int32_t height, int32_t framesPerSecond) {
    // FFmpeg reports its own progress on stderr; only its errors belong there.
    av_log_set_level(AV_LOG_ERROR);
    // Opening again drops an unfinished movie together with its temporary file.
    encoder = std::make_unique<Encoder>();
    encoder->path = path;
    // 4:2:0 stores one colour sample for each 2 x 2 block of pixels, hence the even sizes.
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0 || framesPerSecond < 1)
        return encoder->failure("a movie needs an even width and height and at least 1 frame per second");
    encoder->width = width;
    encoder->height = height;
    encoder->temporaryPath = temporaryPathBeside(path);
    Result result = encoder->openContainer();
    if (result.ok())
        result = encoder->openCodec(framesPerSecond);
    if (result.ok())
        result = encoder->makeConverter();
    if (!result.ok())
        return result;
    // Left until the codec and converter work, so that their failures create no file.
    int code = avio_open(&encoder->container->pb, encoder->temporaryPath.c_str(), AVIO_FLAG_WRITE);
    if (code < 0)
        return encoder->failure("cannot create the file", code);
    // The index goes to the front, so that players start before the whole file is there.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    code = avformat_write_header(encoder->container, &options);
    // avformat_write_header leaves the options it did not use in the dictionary, so it is freed on
    // success and failure alike.
    av_dict_free(&options);
    if (code < 0)
        return encoder->failure("cannot write the MP4 header", code);
    encoder->headerWritten = true;
    return Result{};
}

Result MovieFile::addFrame(const std::vector<uint8_t>& rgba) {
    if (!encoder || !encoder->headerWritten)
        return {"the movie is not open"};
    Encoder& e = *encoder;
    // Widened before multiplying, so that the product is not computed in 32 bits. A 1920 x 1080
    // frame must hold 8294400 bytes.
    if (rgba.size() != size_t(e.width) * size_t(e.height) * 4)
        return e.failure("a frame is not " + std::to_string(e.width) + " x " + std::to_string(e.height) + " pixels");
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before sws_scale overwrites it.
    int code = av_frame_make_writable(e.frame);
    if (code < 0)
        return e.failure("cannot allocate a frame", code);
    const uint8_t* sourceRows[1] = {rgba.data()};
    const int sourceStrides[1] = {e.width * 4};
    sws_scale(e.converter, sourceRows, sourceStrides, 0, e.height, e.frame->data, e.frame->linesize);
    e.frame->pts = e.nextFrame++;
    code = avcodec_send_frame(e.codec, e.frame);
    if (code < 0)
        return e.failure("the encoder refused a frame", code);
    return e.drain(false);
}

Result MovieFile::finish() {
    if (!encoder || !encoder->headerWritten)
        return {"the movie is not open"};
    Encoder& e = *encoder;
    // A null frame tells the encoder that no more follow, so that drain gets the pictures it was
    // holding back.
    int code = avcodec_send_frame(e.codec, nullptr);
    Result result = code < 0 ? e.failure("cannot flush the encoder", code) : e.drain(true);
    if (result.ok()) {
        code = av_write_trailer(e.container);
        if (code < 0)
            result = e.failure("cannot complete the MP4 file", code);
    }
    if (result.ok()) {
        // Closing writes out what is still buffered, so a full disk can show up only here; it must
        // succeed before the rename. It also nulls pb, and the destructor then skips it.
        code = avio_closep(&e.container->pb);
        if (code < 0)
            result = e.failure("cannot close the file", code);
    }
    if (result.ok()) {
        std::error_code renamed;
        std::filesystem::rename(e.temporaryPath, e.path, renamed);
        if (renamed)
            result = e.failure(renamed.message());
        else
            e.temporaryPath.clear();
    }
    // Ends the movie on success and failure alike; e is dangling from here on, while result is a
    // separate value.
    encoder.reset();
    return result;
}
