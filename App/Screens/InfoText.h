#pragma once

// The About screen's fixed text: credits, the notices of the outside components the app ships with,
// the end-user licence agreement and the privacy policy, in that order, each block ending with a line
// feed and the sections parted by a line of 38 hyphens. Not localized.

#include <string>

const std::string& infoText();
