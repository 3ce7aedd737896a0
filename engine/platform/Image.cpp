/*
 * Turns encoded picture bytes into RGBA8 bitmaps with stb_image, and bitmaps back into PNG bytes
 * with stb_image_write. Loading from a file or into an existing bitmap ends in the same in-memory
 * decode, and saving encodes the whole PNG in memory before the disk is touched. Failure comes
 * back as an empty optional, an empty vector or false.
 */
#include "engine/platform/Image.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/platform/FileWrite.h"

// Private copies of the stb implementations, so other libraries may embed their own.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

std::optional<Bitmap> DecodeImage(std::span<const std::uint8_t> encoded) {
    if (encoded.empty()) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    // The last argument makes stb expand the pixels to four channels whatever the file holds, so a
    // 2x3 picture yields 2 * 3 * 4 = 24 bytes, just what Bitmap(w, h) allocates for the copy.
    stbi_uc* pixels = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &channels, 4);
    if (!pixels) return std::nullopt;
    Bitmap img(w, h);
    std::memcpy(img.rgba.data(), pixels, img.rgba.size());
    stbi_image_free(pixels);
    return img;
}

bool Bitmap::LoadImage(std::span<const std::uint8_t> encoded) {
    auto decoded = DecodeImage(encoded);
    if (!decoded) return false;
    *this = std::move(*decoded);
    return true;
}

std::optional<Bitmap> LoadImageFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return DecodeImage(bytes);
}

std::vector<std::uint8_t> EncodePng(const Bitmap& image) {
    std::vector<std::uint8_t> out;
    // The encoder gets a bare pointer and trusts the dimensions, so a shorter buffer would be read
    // past its end.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return out;
    // stb may deliver its output in pieces, so each call appends; the lambda captures nothing
    // because it must convert to a C function pointer.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        auto* p = static_cast<std::uint8_t*>(data);
        v->insert(v->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        out.clear();
    return out;
}

bool SavePng(const std::filesystem::path& file, const Bitmap& image) {
    std::vector<std::uint8_t> bytes = EncodePng(image);
    if (bytes.empty()) {
        Log::Error("Could not encode PNG " + file.string());
        return false;
    }
    // Through a temporary file: a failed write keeps the old picture and leaves no truncated one.
    std::string why;
    if (!WriteFileAtomic(file, bytes, &why)) {
        Log::Error(why);
        return false;
    }
    return true;
}

}  // namespace engine
