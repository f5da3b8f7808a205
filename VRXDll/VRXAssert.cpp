/*
 * Builds the assertion line and writes it to the debugger output. A null expression or source
 * becomes empty text.
 */
#include "VRXAssert.h"

#include <string>

#include "platform/Debug.h"

void ReportAssertion(const char* expression, const char* source, int line)
{
    std::string text = "Assertion failed: ";
    text += expression ? expression : "";
    text += ", file ";
    text += source ? source : "";
    text += ", line ";
    text += std::to_string(line);
    text += "\n";
    platform::OutputDebugString(text);
}
