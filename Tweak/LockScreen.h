#pragma once

// The lock screen's charging views show the tweak's rounded percentage, so that they agree with the
// status bar; every lock and unlock merges the day's record into the history file that the app also
// writes (at most once every 19.5 s, on a global queue).

#include <HistoryFile.h>

namespace tamsio {

// Merges the current figures into today's record of the history file.
void mergeHistoryRecord();

}
