#include "render/PictureFile.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include "platform/SafeFile.h"
#include "render/RendererState.h"

std::vector<uint8_t> readBackBuffer(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return {};
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    const GLuint framebuffer = renderer.backBufferFramebuffer;
    // Bound first, then its read buffer chosen: Mesa takes the window's read buffer, chosen while
    // another framebuffer (a picture tile's own target) is bound for reading, as none at all.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadBuffer(framebuffer == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0);
    // The stored, encoded values are the picture; no conversion back to linear on the way out.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadnPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(bottomUp.size()),
                  bottomUp.data());
    glEnable(GL_FRAMEBUFFER_SRGB);
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(&topDown[row * rowBytes], &bottomUp[(height - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

namespace {

// The encoder hands the file over in pieces; they go to the std::string behind context.
void appendToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

Result encodePicturePng(const std::vector<uint8_t>& rgba, int32_t width, int32_t height, std::string& png,
                        PngChannels channels) {
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    if (pixels == 0 || rgba.size() != pixels * 4)
        return {"the picture is empty or not " + std::to_string(width) + " x " + std::to_string(height) + " pixels"};
    png.clear();
    if (channels == PngChannels::Rgba) {
        if (stbi_write_png_to_func(appendToString, &png, width, height, 4, rgba.data(), width * 4) == 0)
            return {"the PNG encoder failed"};
        return {};
    }
    std::vector<uint8_t> rgb(pixels * 3);
    for (size_t pixel = 0; pixel < pixels; ++pixel)
        std::copy_n(&rgba[pixel * 4], 3, &rgb[pixel * 3]);
    if (stbi_write_png_to_func(appendToString, &png, width, height, 3, rgb.data(), width * 3) == 0)
        return {"the PNG encoder failed"};
    return {};
}

Result writePicturePng(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height,
                       PngChannels channels) {
    std::string png;
    const Result encoded = encodePicturePng(rgba, width, height, png, channels);
    if (!encoded.ok())
        return {"cannot write " + path + ": " + encoded.failure};
    // Through a temporary file, so that a failed write never leaves a broken picture under path.
    if (const std::error_code error = replaceFile(path, png))
        return {"cannot write " + path + ": " + error.message()};
    return {};
}
