#pragma once

// An image: a name (the bundle resource it came from, or what made it), a size in points, a
// rendering mode and, for an image read from a file, the file's encoded bytes. imageNamed looks in the
// main bundle ("name", "name.png", "name@2x.png", ...) and gives null when there is no such file.
// The headless screen decodes no pixels: a PNG's size comes from its header, and its PNG
// representation is the bytes it was read from.

#include <Geometry/Geometry.h>

#include <memory>
#include <optional>
#include <string>

enum class UIImageRenderingMode { Automatic = 0, AlwaysOriginal = 1, AlwaysTemplate = 2 };

class UIImage {
public:
    UIImage(std::string name, CGSize size, double scale = 1)
        : m_name(std::move(name))
        , m_size(size)
        , m_scale(scale)
    {
    }

    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // PNG bytes at a scale; null when they are no PNG.
    static std::shared_ptr<UIImage> imageWithData(std::string bytes, double scale = 1, std::string name = {});

    const std::string& name() const { return m_name; }
    CGSize size() const { return m_size; }
    double scale() const { return m_scale; }
    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    // A character that stands for the image in a text snapshot (an icon font's glyph); empty for a picture.
    const std::string& glyph() const { return m_glyph; }
    void setGlyph(std::string glyph) { m_glyph = std::move(glyph); }
    // A copy of the image drawn in the given mode (a template takes the tint of the view it is in).
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode) const;
    // The encoded bytes the image was made from; null for an image made otherwise.
    const std::shared_ptr<const std::string>& data() const { return m_data; }

private:
    std::string m_name;
    CGSize m_size;
    double m_scale { 1 };
    UIImageRenderingMode m_renderingMode { UIImageRenderingMode::Automatic };
    std::string m_glyph;
    std::shared_ptr<const std::string> m_data;
};

// The image as PNG data; nullopt for an image that has no picture to encode.
std::optional<std::string> UIImagePNGRepresentation(const UIImage&);
