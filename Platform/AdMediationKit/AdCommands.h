#pragma once

// The host commands for the kit's screens: "advert close" closes the full-screen advertisement and
// "consent yes|no" answers the consent dialog. The kit puts them in place at its start.

namespace platform {

void installAdCommands();

}
