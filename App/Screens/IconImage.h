#pragma once

// The image for an icon identifier of a row or menu item: one containing "fa-" is drawn from the first
// icon font, one containing "ion-" from the second (at `size` points into a size × size image), one
// containing "custom-" is the bundle image "<identifier without custom->.png". Null when the identifier
// names none of these or the icon does not exist.

#include <UIKit/UIImage.h>

#include <memory>
#include <string>

std::shared_ptr<UIImage> iconImage(const std::string& icon, double size);
