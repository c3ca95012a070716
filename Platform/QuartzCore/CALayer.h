#pragma once

// A layer: frame, opacity, background colour, sublayers and the animations added to it by key. Every
// view has one (UIView::layer()); code adds sublayers to draw behind or over the view's subviews. The
// screen's snapshot shows the sublayers that have something to show (snapshotText).

#include "CABasicAnimation.h"
#include "CGColorRef.h"

#include <Geometry/Geometry.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }
    CALayer() = default;
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    CGRect frame() const { return m_frame; }
    void setFrame(CGRect frame) { m_frame = frame; }
    CGRect bounds() const { return { {}, m_frame.size }; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    const std::optional<CGColorRef>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<CGColorRef> color) { m_backgroundColor = color; }

    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
    CALayer* superlayer() const { return m_superlayer; }
    void addSublayer(const std::shared_ptr<CALayer>&);
    // Index 0 is the back; an index past the end appends.
    void insertSublayerAtIndex(const std::shared_ptr<CALayer>&, unsigned index);
    void removeFromSuperlayer();

    // Replaces the animation under the same key.
    void addAnimation(std::shared_ptr<CAAnimation>, const std::string& key);
    // The animation under the key when it is a T; null otherwise.
    template <typename T = CABasicAnimation> std::shared_ptr<T> animationForKey(const std::string& key) const
    {
        auto it = m_animations.find(key);
        return it == m_animations.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
    }
    std::vector<std::string> animationKeys() const;

    // Not hidden and not fully transparent.
    bool isShown() const { return !m_hidden && m_opacity > 0.001f; }
    // A short text that shows the layer in a snapshot of the screen; empty for a plain layer.
    virtual std::string snapshotText() const { return {}; }

private:
    CGRect m_frame;
    float m_opacity { 1 };
    bool m_hidden { false };
    std::optional<CGColorRef> m_backgroundColor;
    std::vector<std::shared_ptr<CALayer>> m_sublayers;
    CALayer* m_superlayer { nullptr };
    std::map<std::string, std::shared_ptr<CAAnimation>> m_animations;
};

// A layer filled with a gradient of its colours, from top centre to bottom centre.
class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    const std::vector<CGColorRef>& colors() const { return m_colors; }
    void setColors(std::vector<CGColorRef> colors) { m_colors = std::move(colors); }

    // "(gradient #aaaaaa to #bbbbbb)", or nothing without colours.
    std::string snapshotText() const override;

private:
    std::vector<CGColorRef> m_colors;
};
