#pragma once

// The scene a window belongs to, on systems 13.0 and later (earlier systems have no scenes, and a
// window answers none). A program here has one scene; its interface orientation is the program's,
// which follows the device when it turns to one of the four upright or landscape orientations and
// stays put when the device lies flat.

#include "UIApplication.h"

#include <memory>

class UIWindowScene {
public:
    // The program's one scene, or null before 13.0.
    static std::shared_ptr<UIWindowScene> currentScene();

    UIInterfaceOrientation interfaceOrientation() const;
};
