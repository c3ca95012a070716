#pragma once

// What the two statistics cells share: a white cell with a title label at the top left and a value
// label at the top right, and the constraints that keep the two apart with the value at least 50
// points wide and giving way first.

#include <UIKit/NSLayoutConstraint.h>
#include <UIKit/UILabel.h>
#include <UIKit/UITableViewCell.h>

namespace StatisticsCellLayout {

// A constraint with multiplier 1 between two items.
std::shared_ptr<NSLayoutConstraint> constraint(const void* first, NSLayoutAttribute firstAttribute,
    NSLayoutRelation relation, const void* second, NSLayoutAttribute secondAttribute, double constant = 0);

// White cell; title clear, black, left-aligned, shrinking and truncated in the middle; value clear,
// in `valueColour`, right-aligned and shrinking.
void setUpLabels(UITableViewCell&, UILabel& title, UILabel& value, UIColor valueColour);

// Preserved margins, compression resistance 750 for the title and 250 for the value, both on the
// leading/trailing and top margins, at least 10 points between them, the value at least 50 wide.
// Returns the constraints for the caller to add with its own.
std::vector<std::shared_ptr<NSLayoutConstraint>> labelConstraints(UITableViewCell&, UILabel& title, UILabel& value);

}
