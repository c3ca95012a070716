#pragma once

// The second advertising kit: the app only initialises it; it remembers how often.

class AdNetworkKit {
public:
    static void initialize();
    static int initializeCount();
    static void reset();
};
