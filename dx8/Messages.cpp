/*
 * Formats a driver message, adding " FILE name, LINE n" when a file is given, and passes it to the
 * host's message callback. The default callback prints the message when logging is on, then shows
 * a system message box.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dx8/Driver.h"
#include "platform/SystemMessageBox.h"

namespace quarve {

void formatMessage(char (&buffer)[1024], const char* file, int line, const char* format, va_list arguments) {
    char position[512] = "";
    if (file) std::snprintf(position, sizeof position, " FILE %s, LINE %d\n", file, line);
    // Room for the position is reserved first. With a 20-character position, the formatted text
    // gets at most 1,004 bytes, terminator included.
    const std::size_t room = sizeof buffer - std::strlen(position);
    std::vsnprintf(buffer, room, format, arguments);
    std::strncat(buffer, position, sizeof buffer - 1 - std::strlen(buffer));
}

int raiseMessage(const char* file, int line, const char* format, ...) {
    Driver& d = driver();
    d.messageFile = file;
    d.messageLine = line;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    formatMessage(text, d.messageFile, d.messageLine, format, arguments);
    va_end(arguments);
    MessageCallback callback = d.messageCallback;
    return callback ? callback(0, text) : 0;
}

int defaultMessageCallback(int first, const char* text) {
    if (driver().logFlag) {
        std::printf("%s", text);
        std::fflush(stdout);
    }
    // A nonzero first argument is returned as it is, with no message box.
    if (first != 0) return first;
    return platform::SystemMessageBox(text, "Abort Message",
                                      platform::kBoxOkCancel | platform::kBoxErrorIcon |
                                          platform::kBoxSystemModal | platform::kBoxForeground);
}

}  // namespace quarve
