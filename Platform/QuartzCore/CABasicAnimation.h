#pragma once

// An animation of one layer property from its present value to `toValue`. The headless screen shows
// every end state at once: adding an animation to a layer records it (under its key) and changes no
// property, so code that wants the end state kept sets the property itself, as on the platform.

#include <Foundation/Value.h>

#include <memory>
#include <string>

inline const std::string kCAFillModeRemoved = "removed";
inline const std::string kCAFillModeForwards = "forwards";
inline const std::string kCAFillModeBackwards = "backwards";
inline const std::string kCAFillModeBoth = "both";

class CABasicAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath)
    {
        auto animation = std::make_shared<CABasicAnimation>();
        animation->m_keyPath = std::move(keyPath);
        return animation;
    }

    const std::string& keyPath() const { return m_keyPath; }
    const platform::Value& fromValue() const { return m_fromValue; }
    void setFromValue(platform::Value value) { m_fromValue = std::move(value); }
    const platform::Value& toValue() const { return m_toValue; }
    void setToValue(platform::Value value) { m_toValue = std::move(value); }
    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    const std::string& fillMode() const { return m_fillMode; }
    void setFillMode(std::string mode) { m_fillMode = std::move(mode); }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }

private:
    std::string m_keyPath;
    platform::Value m_fromValue;
    platform::Value m_toValue;
    double m_duration { 0.25 };
    std::string m_fillMode { kCAFillModeRemoved };
    bool m_removedOnCompletion { true };
};
