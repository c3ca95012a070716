#pragma once

// `tamsio-device springboard`: SpringBoard on the device. It registers SpringBoard's classes, runs the
// tweak loader, finishes launching and then takes commands: battery-event (SpringBoard receives the
// registry entry as its power-source dictionary), post (a status-bar post), lock, unlock, snapshot,
// serve N (N real seconds for Darwin notifications), wait N, quit. FBSystemService's relaunch starts
// the same command afresh in this process, reading the rest of the script.

namespace device {

void registerSpringBoardHost();

}
