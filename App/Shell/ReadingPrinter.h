#pragma once

// Prints the battery figures and display texts of every announced reading to standard output: the
// app's text view of its data in the terminal and in scripted runs.

class ReadingPrinter {
public:
    // Prints the current reading and starts following announcements.
    static void start();
};
