#pragma once

// The analytics event a screen logs each time it comes into view, pages and side-menu screens alike.

#include <string>

// "select_content" with "item_id" = "id-SelectContent-<title>", the title and "ViewController".
void logSelectContent(const std::string& screenTitle);
