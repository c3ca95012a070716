/*
 * Presents the PNG files of UIImagePickerController::photoLibraryPath as a table inside a
 * navigation controller and turns a tapped file into a UIImage for the delegate.
 * PhotoListController is the root screen: it lists the names once at load, and a tap calls
 * choosePhoto, which reads the file again and gives a reason for an alert when the read or the
 * decode fails. Choosing and cancelling keep the picker alive across the delegate call, and with
 * no delegate the picker dismisses itself.
 */
#include "UIImagePickerController.h"

#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UINavigationItem.h"
#include "UITableView.h"

#include <Base/FileSystem.h>
#include <Base/TrustedPath.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

std::string photoPath(const std::string& name)
{
    return std::string(UIImagePickerController::photoLibraryPath) + "/" + name;
}

bool hasPNGName(const std::string& name)
{
    std::string lower = name;
    // The suffix test ignores case, so "Shot.PNG" counts.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.ends_with(".png");
}

// A PNG file of the library itself: a link (to anywhere) is no picture of the library.
bool isPNGFile(const std::string& name)
{
    struct stat info;
    // lstat does not follow links, and S_ISREG rejects directories, links and other special files.
    return hasPNGName(name) && ::lstat(platform::hostPath(photoPath(name)).c_str(), &info) == 0
        && S_ISREG(info.st_mode);
}

// The library's one screen: the pictures by name, a tap chooses one.
class PhotoListController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit PhotoListController(UIImagePickerController& picker)
        : m_picker(picker)
    {
    }

    void viewDidLoad() override
    {
        setTitle("Photos");
        navigationItem()->setLeftBarButtonItem(
            UIBarButtonItem::initWithBarButtonSystemItem(UIBarButtonSystemItem::Cancel, [this] { m_picker.cancel(); }));
        m_names = UIImagePickerController::photoNames();
        m_table = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Plain);
        // shared_from_this works because the picker makes this controller with make_shared.
        auto self = std::static_pointer_cast<PhotoListController>(shared_from_this());
        m_table->setDataSource(self);
        m_table->setDelegate(self);
        view()->addSubview(m_table);
        // The list is read only here, so files added later are not shown until the view loads
        // again.
        if (m_names.empty()) {
            auto empty = std::make_shared<UILabel>();
            empty->setText("No Photos: put PNG pictures in " + std::string(UIImagePickerController::photoLibraryPath));
            empty->setNumberOfLines(0);
            view()->addSubview(empty);
        }
    }
    void viewWillLayoutSubviews() override { m_table->setFrame(view()->bounds()); }

    long numberOfRowsInSection(UITableView&, long) override { return long(m_names.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("Photo");
        // Rows reuse "Photo" cells when the table has one to give.
        if (!cell)
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Photo");
        cell->textLabel()->setText(m_names.at(size_t(indexPath.row)));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& indexPath) override
    {
        table.deselectRowAtIndexPath(indexPath, true);
        std::string why;
        // Out-of-range rows, a successful pick, and a failure with no reason (such as a file that
        // has gone) return without an alert.
        if (indexPath.row < 0 || size_t(indexPath.row) >= m_names.size()
            || m_picker.choosePhoto(m_names[size_t(indexPath.row)], &why) || why.empty())
            return;
        auto alert
            = UIAlertController::alertControllerWithTitle("Photo Not Available", why, UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::Cancel, nullptr));
        presentViewController(alert, true);
    }

private:
    // The picker owns this controller, so it outlives it.
    UIImagePickerController& m_picker;
    std::vector<std::string> m_names;
    std::shared_ptr<UITableView> m_table;
};

}

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker)
{
    picker.dismissViewControllerAnimated(true);
}

UIImagePickerController::UIImagePickerController()
    : UINavigationController(nullptr)
{
    // The list controller keeps a reference back to this picker.
    setViewControllers({ std::make_shared<PhotoListController>(*this) });
}

std::vector<std::string> UIImagePickerController::photoNames()
{
    std::vector<std::string> names;
    for (auto& name : platform::contentsOfDirectory(photoLibraryPath)) {
        // Entries keep the order contentsOfDirectory gives.
        if (isPNGFile(name))
            names.push_back(name);
    }
    return names;
}

bool UIImagePickerController::choosePhoto(const std::string& name, std::string* why)
{
    // Only a bare file name ending in .png is accepted: no separator and no dot entries.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == ".." || !hasPNGName(name))
        return false;
    // Read once, through no link and within the limit: what was listed may have changed since.
    auto bytes = platform::readFileThroughNoLink(photoPath(name), maximumPictureBytes);
    if (!bytes) {
        // A missing file leaves why untouched, so the list shows no alert for it.
        if (why && !bytes.isMissing())
            *why = bytes.error() + ".";
        return false;
    }
    std::string stem = name.substr(0, name.rfind('.'));
    double scale = stem.ends_with("@3x") ? 3 : stem.ends_with("@2x") ? 2 : 1;
    auto image = UIImage::imageWithData(std::move(*bytes), scale, name);
    if (!image) {
        if (why)
            *why = photoPath(name) + " is no PNG picture.";
        return false;
    }
    // The delegate or the dismissal may drop the picker's last owner; this reference keeps it
    // alive until the return.
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidFinishPickingImage(*this, image);
    else
        dismissViewControllerAnimated(true);
    return true;
}

void UIImagePickerController::cancel()
{
    // Kept for the same reason as in choosePhoto.
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}
