#pragma once

// Shows an image; a template image takes the view's tint colour.

#include "UIImage.h"
#include "UIView.h"

class UIImageView : public UIView {
public:
    explicit UIImageView(std::shared_ptr<UIImage> image = nullptr)
        : m_image(std::move(image))
    {
    }

    const std::shared_ptr<UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image) { m_image = std::move(image); }

private:
    std::shared_ptr<UIImage> m_image;
};
