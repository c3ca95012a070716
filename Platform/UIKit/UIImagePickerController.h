#pragma once

// The system's photo picker. The device's photo library is its camera-roll folder
// (photoLibraryPath); the picker lists the PNG pictures there by file name, and choosing one hands the
// picture to the delegate, which dismisses the picker (cancelling dismisses it too unless the delegate
// says otherwise). There is no camera.
//
// A picture is read only from a regular file of the library reached through no symbolic link, and only
// when it is at most maximumPictureBytes; a picture it refuses is explained in an alert over the list.
//
//     auto picker = std::make_shared<UIImagePickerController>();
//     picker->setDelegate(self);
//     presenter.presentViewController(picker, true);
//     ...
//     picker->choosePhoto("IMG_0001.PNG");   // what a tap on its row does

#include "UINavigationController.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class UIImage;
class UIImagePickerController;

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class UIImagePickerControllerDelegate {
public:
    virtual ~UIImagePickerControllerDelegate() = default;
    // The user chose a picture (the info's original image).
    virtual void imagePickerControllerDidFinishPickingImage(UIImagePickerController&, std::shared_ptr<UIImage>) = 0;
    // The platform's default dismisses the picker.
    virtual void imagePickerControllerDidCancel(UIImagePickerController&);
};

class UIImagePickerController : public UINavigationController {
public:
    // The device's camera-roll folder.
    static constexpr const char* photoLibraryPath = "/var/mobile/Media/DCIM/100APPLE";
    // The largest picture the picker reads, 16 MB. A phone's screenshot never comes near: the largest
    // screen, 1290 x 2796 pixels of four bytes, is 14.4 MB even stored without compression.
    static constexpr size_t maximumPictureBytes = size_t(16) << 20;

    UIImagePickerController();

    void setSourceType(UIImagePickerControllerSourceType type) { m_sourceType = type; }
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate) { m_delegate = delegate; }

    // The file names of the library's pictures (PNG files of the photo folder, no links), sorted.
    static std::vector<std::string> photoNames();
    // The user chooses the picture of that file name; false when the library has no such picture or
    // cannot give it, and then `why` (when given) says so for a person.
    bool choosePhoto(const std::string& name, std::string* why = nullptr);
    // The user taps Cancel.
    void cancel();

private:
    UIImagePickerControllerSourceType m_sourceType { UIImagePickerControllerSourceType::PhotoLibrary };
    std::weak_ptr<UIImagePickerControllerDelegate> m_delegate;
};
