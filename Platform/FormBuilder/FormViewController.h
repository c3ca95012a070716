#pragma once

// The form builder's controller: a grouped table that shows a form (sections of typed rows) and
// answers for it. A screen derives from it, builds its form and hands it over with setForm; it reads
// the values by tag (formValues) and asks for the rows that fail (formValidationErrors). A tap on a
// row reaches the row's cell (a button row runs its action, an image row opens the photo picker).
//
// What a person does to a form (type into a field, flip a switch, choose a photo, tap a row) is also
// offered as methods, for the terminal's commands and for tests.

#include "FormRowDescriptor.h"
#include "Forward.h"

#include <UIKit/UITableView.h>
#include <UIKit/UIViewController.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FormValidationError {
    std::shared_ptr<FormRowDescriptor> row;
    std::string message;
};

class FormViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    FormViewController();

    const std::shared_ptr<FormDescriptor>& form() const { return m_form; }
    // Shows the form (at once when the view is loaded).
    void setForm(std::shared_ptr<FormDescriptor>);
    // Made by viewDidLoad when the view has none.
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Each row that fails its required flag or a validator, in the form's order.
    std::vector<FormValidationError> formValidationErrors() const;
    // The value of every tagged row (null where it has none).
    std::map<std::string, FormValue> formValues() const;
    void deselectFormRow(const FormRowDescriptor&);
    // The cell shown for the row; null when it is not in view.
    std::shared_ptr<UITableViewCell> shownCellForFormRow(const FormRowDescriptor&) const;
    // A row's value changed through its cell.
    virtual void formRowDescriptorValueHasChanged(
        FormRowDescriptor&, const FormValue& oldValue, const FormValue& newValue);

    // The person's input. Each gives false when the form has no row of that tag and kind.
    // Types `text` into a text row, replacing what it held (an empty text leaves the row empty).
    bool enterText(const std::string& tag, const std::string& text);
    // Flips a switch row.
    bool toggleSwitch(const std::string& tag);
    // Taps a row, as a finger does.
    bool tapRow(const std::string& tag);
    // Taps an image row and chooses the photo of that file name in the picker that opens; false (and
    // the picker closed) when the library has no such photo or cannot give it (then `why`, when given,
    // says so for a person).
    bool choosePhoto(const std::string& tag, const std::string& photoName, std::string* why = nullptr);

    long numberOfSectionsInTableView(UITableView&) override;
    long numberOfRowsInSection(UITableView&, long section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const NSIndexPath&) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, long section) override;
    std::optional<std::string> titleForFooterInSection(UITableView&, long section) override;
    void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override;

private:
    std::shared_ptr<FormRowDescriptor> rowWithTag(const std::string& tag) const;

    std::shared_ptr<FormDescriptor> m_form;
    std::shared_ptr<UITableView> m_tableView;
};
