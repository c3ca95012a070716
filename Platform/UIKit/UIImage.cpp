/*
 * Builds UIImage objects from PNG bytes without decoding pixels: the size in points is the
 * header's pixel size divided by the scale. imageNamed looks in the main bundle from the largest
 * scale down, and the other functions share or copy the kept bytes.
 */
#include "UIImage.h"

#include <Base/FileSystem.h>
#include <Foundation/NSBundle.h>

#include <cstdint>
#include <filesystem>

namespace {

// Reads the pixel size from a PNG file's header; zero when the file is not a PNG.
CGSize pngPixelSize(const std::string& bytes)
{
    static const std::string signature = "\x89PNG\r\n\x1a\n";
    // 24 bytes cover the signature, the first chunk's length and type, and the IHDR width and
    // height.
    if (bytes.size() < 24 || bytes.compare(0, signature.size(), signature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {};
    auto readBigEndian = [&](size_t offset) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | uint8_t(bytes[offset + i]);
        return value;
    };
    return { double(readBigEndian(16)), double(readBigEndian(20)) };
}

}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    auto bundle = NSBundle::mainBundle();
    if (!bundle || name.empty())
        return nullptr;
    std::filesystem::path path(name);
    std::string extension = path.has_extension() ? path.extension().string().substr(1) : "png";
    std::string stem = path.has_extension() ? path.stem().string() : name;
    for (double scale : { 3.0, 2.0, 1.0 }) {
        std::string candidate = scale == 1 ? stem : stem + "@" + std::to_string(int(scale)) + "x";
        auto found = bundle->pathForResource(candidate, extension);
        if (!found)
            continue;
        auto bytes = platform::readFile(*found);
        CGSize pixels = bytes ? pngPixelSize(*bytes) : CGSize {};
        // A 120 × 60 pixel @2x file gives a 60 × 30 point image. A found file that is not a PNG
        // still gives an image, of zero size and without data.
        auto image = std::make_shared<UIImage>(name, CGSize { pixels.width / scale, pixels.height / scale }, scale);
        if (bytes && pixels.width > 0)
            image->m_data = std::make_shared<const std::string>(std::move(*bytes));
        return image;
    }
    return nullptr;
}

std::shared_ptr<UIImage> UIImage::imageWithData(std::string bytes, double scale, std::string name)
{
    CGSize pixels = pngPixelSize(bytes);
    if (pixels.width <= 0 || pixels.height <= 0 || scale <= 0)
        return nullptr;
    auto image
        = std::make_shared<UIImage>(std::move(name), CGSize { pixels.width / scale, pixels.height / scale }, scale);
    image->m_data = std::make_shared<const std::string>(std::move(bytes));
    return image;
}

std::optional<std::string> UIImagePNGRepresentation(const UIImage& image)
{
    if (!image.data())
        return std::nullopt;
    return *image.data();
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const
{
    auto image = std::make_shared<UIImage>(m_name, m_size, m_scale);
    image->m_renderingMode = mode;
    image->m_glyph = m_glyph;
    // The copy shares the same bytes object rather than copying it.
    image->m_data = m_data;
    return image;
}
