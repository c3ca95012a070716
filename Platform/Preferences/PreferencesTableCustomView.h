#pragma once

// A row list's custom cell: a table cell class named by a group row's "headerCellClass" (or a row's
// "cellClass"), made with the row and asked for its height. A pane's library registers its classes
// by name when it loads, as the Settings application finds them in the pane's bundle.

#include <UIKit/UITableViewCell.h>

#include <functional>
#include <memory>
#include <string>

class PSSpecifier;

class PreferencesTableCustomView {
public:
    virtual ~PreferencesTableCustomView() = default;
    virtual double preferredHeightForWidth(double width) = 0;
};

namespace platform {

using CustomCellFactory = std::function<std::shared_ptr<UITableViewCell>(PSSpecifier&)>;

void registerCustomCellClass(const std::string& name, CustomCellFactory);
// A new cell of the class for the row; null for a class nobody registered.
std::shared_ptr<UITableViewCell> makeCustomCell(const std::string& name, PSSpecifier&);

}
