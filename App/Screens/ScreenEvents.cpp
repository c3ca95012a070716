/*
 * Logs one analytics select_content event per screen appearance, tagged with the screen title and
 * a ViewController content type.
 */
#include "ScreenEvents.h"

#include <Analytics/AnalyticsKit.h>
#include <Foundation/Format.h>

void logSelectContent(const std::string& screenTitle)
{
    AnalyticsKit::logEvent("select_content",
        {
            { "item_id", platform::stringWithFormat("id-SelectContent-%s", screenTitle.c_str()) },
            { "item_name", screenTitle },
            { "content_type", "ViewController" },
        });
}
