#include "UIImagePickerController.h"

#include "UIBarButtonItem.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UINavigationItem.h"
#include "UITableView.h"

#include <Foundation/FileSystem.h>

#include <algorithm>
#include <filesystem>

namespace {

std::string photoPath(const std::string& name)
{
    return std::string(UIImagePickerController::photoLibraryPath) + "/" + name;
}

bool isPNGFile(const std::string& name)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(platform::hostPath(photoPath(name)), error))
        return false;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower.ends_with(".png");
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
        auto self = std::static_pointer_cast<PhotoListController>(shared_from_this());
        m_table->setDataSource(self);
        m_table->setDelegate(self);
        view()->addSubview(m_table);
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
        if (!cell)
            cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "Photo");
        cell->textLabel()->setText(m_names.at(size_t(indexPath.row)));
        return cell;
    }
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) override
    {
        if (indexPath.row >= 0 && size_t(indexPath.row) < m_names.size())
            m_picker.choosePhoto(m_names[size_t(indexPath.row)]);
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
    setViewControllers({ std::make_shared<PhotoListController>(*this) });
}

std::vector<std::string> UIImagePickerController::photoNames()
{
    std::vector<std::string> names;
    for (auto& name : platform::contentsOfDirectory(photoLibraryPath)) {
        if (isPNGFile(name))
            names.push_back(name);
    }
    return names;
}

bool UIImagePickerController::choosePhoto(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos || !isPNGFile(name))
        return false;
    auto image = UIImage::imageWithContentsOfFile(photoPath(name));
    if (!image)
        return false;
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidFinishPickingImage(*this, image);
    else
        dismissViewControllerAnimated(true);
    return true;
}

void UIImagePickerController::cancel()
{
    auto keepAlive = shared_from_this();
    if (auto delegate = this->delegate())
        delegate->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}
