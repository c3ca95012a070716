#pragma once

// What SpringBoard shows on the device's screen: the status bar along the top (the time, the battery
// text and the battery symbol as the status bar last drew them, after the tweaks had their say), and
// under it the home screen, or the lock screen while the device is locked (a large clock, the date and
// the charging percentage its charging views were given). It is a window of views, so the terminal
// draws it as it draws an app, in the same frame.

#include <memory>
#include <string>
#include <vector>

class UIWindow;

namespace device {

// Makes SpringBoard's window the key window, with the application's own status bar hidden: the one
// SpringBoard draws is its own view.
std::shared_ptr<UIWindow> makeSpringBoardWindow();

// Brings the window up to what SpringBoard's classes show now (locked or not).
void updateSpringBoardWindow(UIWindow&);

// The large clock's lines for a time of "H:mm" (digits and one colon), three rows of ASCII.
std::vector<std::string> largeClockLines(const std::string& time);

}
