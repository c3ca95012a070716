#pragma once

// `tamsio-device history`: shows the battery history file that the app and the tweak write, or lays
// out a history of many days at once, so the history and chart pages can be seen with a year of data
// without waiting a year.
//
//     tamsio-device history fill 365 --design 2716 --full 2700 --cycles 100
//     tamsio-device history show

namespace device {

void registerHistoryCommand();

}
