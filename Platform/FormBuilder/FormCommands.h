#pragma once

// The terminal's commands for forms (form, field, toggle, pick, send); every form controller installs
// them when it is made.
void installFormCommands();
