#pragma once

// Prints the battery figures and display texts of every announced reading and of each background
// fetch to standard output: the app's text view of its data in the terminal and in scripted runs.

class ReadingPrinter {
public:
    // Prints the current reading and starts following announcements and fetches.
    static void start();
};
