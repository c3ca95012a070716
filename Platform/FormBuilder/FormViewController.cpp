/*
 * Shows a form in a grouped table and lets code act on it the way a person would. setForm stores
 * the form. The table view is made in viewDidLoad. Both set up the table, and it is reloaded
 * whenever the view appears. The table pulls its section and row counts, header and footer titles,
 * and cells through the data source callbacks. Each callback resolves an index path through the
 * form. The tag-based input methods find a row by tag and then change its value, flip its cell's
 * switch, or tap it through the table. All of these go through the single shared form.
 */
#include "FormViewController.h"

#include "FormCells.h"
#include "FormCommands.h"
#include "FormDescriptor.h"
#include "FormSectionDescriptor.h"

#include <UIKit/UIApplication.h>
#include <UIKit/UIImagePickerController.h>
#include <UIKit/UISwitch.h>
#include <UIKit/UIWindow.h>

FormViewController::FormViewController() { installFormCommands(); }

void FormViewController::setForm(std::shared_ptr<FormDescriptor> form)
{
    // When the view is already loaded, the new form shows at once; otherwise viewDidLoad and
    // viewWillAppear pick it up later.
    m_form = std::move(form);
    if (m_tableView)
        m_tableView->reloadData();
}

void FormViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // A table view set up before the view loaded is kept; only a missing one is made here.
    if (!m_tableView) {
        m_tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::Grouped);
        view()->addSubview(m_tableView);
    }
    // The controller must already be owned by a shared_ptr, because the table's data source and
    // delegate are set from shared_from_this.
    auto self = std::static_pointer_cast<FormViewController>(shared_from_this());
    m_tableView->setDataSource(self);
    m_tableView->setDelegate(self);
    if (m_form)
        setTitle(m_form->title());
}

void FormViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    // Reloads so that values changed while the screen was hidden (for example through enterText)
    // show again.
    if (m_tableView)
        m_tableView->reloadData();
}

std::vector<FormValidationError> FormViewController::formValidationErrors() const
{
    std::vector<FormValidationError> errors;
    if (!m_form)
        return errors;
    // Rows are visited in the form's order, so the errors come back in that order; a row whose
    // doValidation gives no message is counted as valid.
    for (auto& row : m_form->allRows()) {
        if (auto message = row->doValidation())
            errors.push_back({ row, *message });
    }
    return errors;
}

std::map<std::string, FormValue> FormViewController::formValues() const
{
    std::map<std::string, FormValue> values;
    if (!m_form)
        return values;
    for (auto& row : m_form->allRows()) {
        // Untagged rows are left out; with two rows of the same tag, emplace keeps the first one's
        // value.
        if (!row->tag().empty())
            values.emplace(row->tag(), row->value());
    }
    return values;
}

void FormViewController::deselectFormRow(const FormRowDescriptor& row)
{
    auto indexPath = m_form ? m_form->indexPathOfFormRow(row) : std::nullopt;
    if (indexPath && m_tableView)
        m_tableView->deselectRowAtIndexPath(*indexPath, true);
}

std::shared_ptr<UITableViewCell> FormViewController::shownCellForFormRow(const FormRowDescriptor& row) const
{
    auto indexPath = m_form ? m_form->indexPathOfFormRow(row) : std::nullopt;
    return indexPath && m_tableView ? m_tableView->cellForRowAtIndexPath(*indexPath) : nullptr;
}

// An empty hook that subclasses override to react to a change; enterText calls it with the value
// before and after.
void FormViewController::formRowDescriptorValueHasChanged(FormRowDescriptor&, const FormValue&, const FormValue&) { }

std::shared_ptr<FormRowDescriptor> FormViewController::rowWithTag(const std::string& tag) const
{
    return m_form ? m_form->formRowWithTag(tag) : nullptr;
}

bool FormViewController::enterText(const std::string& tag, const std::string& text)
{
    auto row = rowWithTag(tag);
    if (!row || !row->isTextRow())
        return false;
    FormValue old = row->value();
    // An empty text stores a null value rather than an empty string, so formValues reports the row
    // as having no value.
    row->setValue(text.empty() ? platform::Value() : platform::Value(text));
    formRowDescriptorValueHasChanged(*row, old, row->value());
    return true;
}

bool FormViewController::toggleSwitch(const std::string& tag)
{
    auto row = rowWithTag(tag);
    if (!row || row->rowType() != FormRowDescriptorTypeBooleanSwitch)
        return false;
    // The row type was checked above, so the cell is treated as a switch cell; the result is
    // whatever the switch's toggle reports.
    auto cell = std::static_pointer_cast<FormSwitchCell>(row->cellForFormController(*this));
    return cell->switchControl()->toggle();
}

bool FormViewController::tapRow(const std::string& tag)
{
    auto row = rowWithTag(tag);
    auto indexPath = row ? m_form->indexPathOfFormRow(*row) : std::nullopt;
    if (!indexPath)
        return false;
    // Holds a reference for the whole tap, so the controller outlives any action the tap runs that
    // releases it elsewhere.
    auto keepAlive = shared_from_this();
    loadViewIfNeeded();
    // A tap needs a cell on screen, so a row that is scrolled out of view is first scrolled in
    // without animation.
    if (!m_tableView->cellForRowAtIndexPath(*indexPath))
        m_tableView->scrollToRowAtIndexPath(*indexPath, UITableViewScrollPosition::None, false);
    return m_tableView->tapRowAtIndexPath(*indexPath);
}

bool FormViewController::choosePhoto(const std::string& tag, const std::string& photoName, std::string* why)
{
    auto row = rowWithTag(tag);
    if (!row || row->rowType() != FormRowDescriptorTypeImage || !tapRow(tag))
        return false;
    // A form inside a container presents through it: the picker is what the window shows on top.
    auto window = UIApplication::sharedApplication().keyWindow();
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(
        window ? window->topmostViewController() : presentedViewController());
    if (!picker)
        return false;
    if (picker->choosePhoto(photoName, why))
        return true;
    // Closes a picker that could not give the photo, so a failed choice leaves no picker open.
    picker->cancel();
    return false;
}

long FormViewController::numberOfSectionsInTableView(UITableView&)
{
    return m_form ? long(m_form->formSections().size()) : 0;
}

long FormViewController::numberOfRowsInSection(UITableView&, long section)
{
    // Out-of-range or negative sections report zero rows instead of indexing past the section
    // list.
    if (!m_form || section < 0 || size_t(section) >= m_form->formSections().size())
        return 0;
    return long(m_form->formSections()[size_t(section)]->formRows().size());
}

std::shared_ptr<UITableViewCell> FormViewController::cellForRowAtIndexPath(UITableView&, const NSIndexPath& indexPath)
{
    auto row = m_form ? m_form->formRowAtIndex(indexPath) : nullptr;
    // An index path with no row still gets a blank default cell, because the table must always be
    // given a cell.
    if (!row)
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, std::string());
    return row->cellForFormController(*this);
}

std::optional<std::string> FormViewController::titleForHeaderInSection(UITableView&, long section)
{
    if (!m_form || section < 0 || size_t(section) >= m_form->formSections().size())
        return std::nullopt;
    const std::string& title = m_form->formSections()[size_t(section)]->title();
    // An empty title becomes nullopt, so the section shows no header at all.
    return title.empty() ? std::nullopt : std::optional<std::string>(title);
}

std::optional<std::string> FormViewController::titleForFooterInSection(UITableView&, long section)
{
    if (!m_form || section < 0 || size_t(section) >= m_form->formSections().size())
        return std::nullopt;
    const std::string& title = m_form->formSections()[size_t(section)]->footerTitle();
    // As with the header, an empty footer title gives nullopt and no footer.
    return title.empty() ? std::nullopt : std::optional<std::string>(title);
}

void FormViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath)
{
    auto row = m_form ? m_form->formRowAtIndex(indexPath) : nullptr;
    if (!row)
        return;
    // Keeps the controller alive while the cell's selection runs, since that can start actions
    // such as presenting a picker.
    auto keepAlive = shared_from_this();
    auto cell = row->cellForFormController(*this);
    cell->didSelect(*this);
}
