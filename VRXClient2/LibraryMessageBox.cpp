/*
 * Logs the caption and text, with null taken as empty, to the log and the debugger output, then
 * shows them in the platform's system box and returns its answer.
 */
#include "VRXClient2/LibraryMessageBox.h"

#include <string>

#include "VRXClient2/ClientServices.h"
#include "platform/Debug.h"
#include "platform/SystemMessageBox.h"

int LibraryMessageBox(const char* text, const char* caption)
{
    const std::string shownText = text ? text : "";
    const std::string shownCaption = caption ? caption : "";
    LogLine(-1, "Message box \"%s\": %s", shownCaption.c_str(), shownText.c_str());
    platform::OutputDebugString(shownCaption + ": " + shownText + "\n");
    return platform::SystemMessageBox(shownText, shownCaption, 0);
}
