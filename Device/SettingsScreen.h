#pragma once

// The Settings application's screen with a pane open: a navigation bar with the pane's name over a
// grouped table of the pane's rows (the header cell, the groups with their titles and footers, switches
// on or off, the chosen value of a list, buttons), and the pane's open alert over it. It is a window of
// views, so the terminal draws it as it draws an app, in the same frame.
//
// The table is as many rows high as the terminal shows (a line each), so scrolling by a page moves by
// what the terminal showed.

#include <memory>
#include <optional>
#include <string>

class PSListController;
struct PSAlert;
class UIWindow;

namespace device {

// Puts the pane's table in `window` under a bar titled `title` and shows the window.
void showPaneInWindow(UIWindow& window, const std::shared_ptr<PSListController>& pane, const std::string& title);

// Brings the table up to the pane's rows and values, with the table `lines` rows high (0: as high as
// the screen), and `openAlert` over it (none: no alert).
void updatePaneWindow(UIWindow& window, size_t lines, const PSAlert* openAlert);

// Moves the table by a page down (pages > 0) or up; false when it is already at that end.
bool scrollPane(int pages);

// Forgets the table (the host's end).
void forgetPaneWindow();

}
