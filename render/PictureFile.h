#pragma once
// The picture a frame drew, read back and written as a PNG file: what the viewer's screenshots
// and filumen-render share. Main thread, with the device created.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Result.h"

// The back buffer's pixels (the offscreen target while there is one, else the window's back
// buffer) as sRGB-encoded RGBA, 4 bytes per pixel, top row first: the width x height pixels from
// its lower-left corner. Waits for the frame to finish. Empty when width or height is 0 or less.
// Read after the frame passes and before the user interface is drawn, it is the picture without
// the user interface.
std::vector<uint8_t> readBackBuffer(int32_t width, int32_t height);

// Which channels a PNG file keeps. Rgb drops the alpha channel: the back buffer's alpha is
// whatever blending left, not a coverage. Rgba keeps it, for pictures drawn without background
// (PictureLayout::transparentBackground), whose alpha is the tubes' coverage and whose colour is
// unpremultiplied, as PNG defines it.
enum class PngChannels { Rgb, Rgba };

// rgba (width x height x 4 bytes, top row first, as readBackBuffer gives it) as the bytes of an
// 8-bit PNG file with the given channels, in png. Fails with the reason (no line end) when rgba
// does not hold width x height pixels or the encoder fails.
Result encodePicturePng(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, std::string& png,
                        PngChannels channels = PngChannels::Rgb);

// Writes rgba as encodePicturePng encodes it to path, replacing a file of that name only once the
// new one is complete (replaceFile, platform/SafeFile.h): a failed write leaves the old file as it
// was and no partial one. Fails with "cannot write <path>: <reason>" (no line end), the reason
// being the encoder's or the file system's ("No space left on device").
Result writePicturePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                       PngChannels channels = PngChannels::Rgb);
