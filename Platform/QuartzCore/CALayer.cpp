/*
 * Implements the layer tree. Each layer owns its sublayers through shared pointers and points back
 * to its superlayer with a raw pointer, which is cleared when the layer leaves or the superlayer
 * is destroyed. Inserting first takes a layer from any old parent. Animations are stored by key,
 * so a new one replaces any under the same key. Colors print as hex, and a gradient lists its
 * colors.
 */
#include "CALayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string CGColorRef::hexString() const
{
    // Components are clamped to 0...1 and scaled to 0...255, so 0.5 rounds from 127.5 to 128
    // (0x80). Alpha is appended after '@' only when it is below 1.
    auto byte = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    char buffer[16];
    if (alpha >= 1)
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", byte(red), byte(green), byte(blue));
    else
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x@%02x", byte(red), byte(green), byte(blue), byte(alpha));
    return buffer;
}

CALayer::~CALayer()
{
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    insertSublayerAtIndex(layer, unsigned(m_sublayers.size()));
}

void CALayer::insertSublayerAtIndex(const std::shared_ptr<CALayer>& layer, unsigned index)
{
    if (!layer || layer.get() == this)
        return;
    // The caller's reference may be the old parent's own entry, so this copy keeps the layer alive
    // while it is removed from there.
    auto keepAlive = layer;
    layer->removeFromSuperlayer();
    // An index past the end appends. When a layer is reinserted into the same parent, the index
    // counts positions after its removal.
    size_t at = std::min<size_t>(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + long(at), layer);
    layer->m_superlayer = this;
}

void CALayer::removeFromSuperlayer()
{
    auto* superlayer = m_superlayer;
    if (!superlayer)
        return;
    m_superlayer = nullptr;
    auto& siblings = superlayer->m_sublayers;
    siblings.erase(
        std::remove_if(siblings.begin(), siblings.end(), [this](auto& layer) { return layer.get() == this; }),
        siblings.end());
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key)
{
    if (animation)
        m_animations[key] = std::move(animation);
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& [key, animation] : m_animations)
        keys.push_back(key);
    return keys;
}

std::string CAGradientLayer::snapshotText() const
{
    if (m_colors.empty())
        return {};
    std::string text = "(gradient";
    for (size_t i = 0; i < m_colors.size(); ++i)
        text += (i == 0 ? " " : " to ") + m_colors[i].hexString();
    return text + ")";
}
