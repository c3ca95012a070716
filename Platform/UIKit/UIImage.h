#pragma once

// An image: a name (the bundle resource it came from, or what made it), a size in points and a
// rendering mode. imageNamed looks in the main bundle ("name", "name.png", "name@2x.png", ...) and
// gives null when there is no such file.

#include "Geometry.h"

#include <memory>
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

    const std::string& name() const { return m_name; }
    CGSize size() const { return m_size; }
    double scale() const { return m_scale; }
    UIImageRenderingMode renderingMode() const { return m_renderingMode; }
    // A character that stands for the image in a text snapshot (an icon font's glyph); empty for a picture.
    const std::string& glyph() const { return m_glyph; }
    void setGlyph(std::string glyph) { m_glyph = std::move(glyph); }
    // A copy of the image drawn in the given mode (a template takes the tint of the view it is in).
    std::shared_ptr<UIImage> imageWithRenderingMode(UIImageRenderingMode) const;

private:
    std::string m_name;
    CGSize m_size;
    double m_scale { 1 };
    UIImageRenderingMode m_renderingMode { UIImageRenderingMode::Automatic };
    std::string m_glyph;
};
