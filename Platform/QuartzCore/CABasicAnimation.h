#pragma once

// Layer animations: a basic animation of one property from its present value to `toValue`, and a
// key-frame animation through a list of values at given key times. The headless screen shows every
// end state at once: adding an animation to a layer records it (under its key) and changes no
// property, so code that wants the end state kept sets the property itself, as on the platform.

#include <Base/Value.h>

#include <memory>
#include <string>
#include <vector>

inline const std::string kCAFillModeRemoved = "removed";
inline const std::string kCAFillModeForwards = "forwards";
inline const std::string kCAFillModeBackwards = "backwards";
inline const std::string kCAFillModeBoth = "both";

inline const std::string kCAMediaTimingFunctionLinear = "linear";
inline const std::string kCAMediaTimingFunctionEaseIn = "easeIn";
inline const std::string kCAMediaTimingFunctionEaseOut = "easeOut";
inline const std::string kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const std::string kCAMediaTimingFunctionDefault = "default";

// The pacing of an animation, by the platform's name for it.
struct CAMediaTimingFunction {
    static CAMediaTimingFunction functionWithName(std::string name) { return { std::move(name) }; }
    std::string name { kCAMediaTimingFunctionDefault };
    bool operator==(const CAMediaTimingFunction&) const = default;
};

class CAAnimation {
public:
    virtual ~CAAnimation() = default;

    double duration() const { return m_duration; }
    void setDuration(double duration) { m_duration = duration; }
    const std::string& fillMode() const { return m_fillMode; }
    void setFillMode(std::string mode) { m_fillMode = std::move(mode); }
    const CAMediaTimingFunction& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(CAMediaTimingFunction function) { m_timingFunction = std::move(function); }

private:
    double m_duration { 0.25 };
    std::string m_fillMode { kCAFillModeRemoved };
    CAMediaTimingFunction m_timingFunction;
};

// An animation of the layer property named by a key path ("opacity", "position.x").
class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return m_keyPath; }
    // The values are added to the property's present value instead of replacing it.
    bool isAdditive() const { return m_additive; }
    void setAdditive(bool additive) { m_additive = additive; }

protected:
    // The key path is given when the animation is made.
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }

private:
    std::string m_keyPath;
    bool m_additive { false };
};

class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath)
    {
        auto animation = std::make_shared<CABasicAnimation>();
        animation->setKeyPath(std::move(keyPath));
        return animation;
    }

    const platform::Value& fromValue() const { return m_fromValue; }
    const platform::Value& toValue() const { return m_toValue; }
    void setToValue(platform::Value value) { m_toValue = std::move(value); }

private:
    platform::Value m_fromValue;
    platform::Value m_toValue;
};

class CAKeyframeAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(std::string keyPath)
    {
        auto animation = std::make_shared<CAKeyframeAnimation>();
        animation->setKeyPath(std::move(keyPath));
        return animation;
    }

    const std::vector<platform::Value>& values() const { return m_values; }
    void setValues(std::vector<platform::Value> values) { m_values = std::move(values); }
    // Fractions of the duration, from 0 to 1, one for each value.
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }

private:
    std::vector<platform::Value> m_values;
    std::vector<double> m_keyTimes;
};
