#pragma once

// The Darwin notifications the three pieces send one another, across processes, with no object and
// no information.

// The app's side menu asks SpringBoard to open the tweak's page in the Settings application.
inline constexpr char OpenSettingsPaneNotification[] = "com.kelvanoria.Tamsio";
// The settings pane stored a setting; SpringBoard reads the settings file again.
inline constexpr char SettingsChangedNotification[] = "com.kelvanoria.TamsioSettings.preferences";
// The settings pane's relaunch button; SpringBoard relaunches.
inline constexpr char RespringNotification[] = "com.kvr.tamsio/respring";
