#pragma once

// Banners over the current screen. Messages holds the app's own (the outcome of a feedback);
// GlobalMessageHelper fetches the maker's remote messages once a launch and shows at most one of
// them, meant for this app version and not seen before (or marked to show at every launch), after
// the message's own delay. Both are classes of class methods only.
//
// A remote message's shown flag is the user-defaults boolean "<list key>Message<id>", set when the
// message is scheduled, so a message whose banner never appeared (the app closed during its delay)
// counts as shown too. Flags are never cleared.

#include <Base/Value.h>

class Messages {
public:
    Messages() = delete;

    // "SendFeedback" / "FeedbackSuccessful", a success banner.
    static void feedbackSent();
    // "Error" / "FeedbackError", an error banner.
    static void feedbackError();
};

class GlobalMessageHelper {
public:
    GlobalMessageHelper() = delete;

    // Starts the remote-messages request on a global queue and returns at once; every failure is
    // silent and changes nothing.
    static void retrieveMessages();
    // Chooses the message to show from the answer and schedules it on the main run loop.
    static void sortMessages(const platform::Value& response);
    // Shows one message's banner in the key window's root view controller.
    static void showMessage(const platform::Value& message);
};
