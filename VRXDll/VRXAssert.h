// Assertion reports of the system library. A failed check is reported on the debugger
// output (as a debug build's assertion would be) and the caller carries on with a
// failure result: nothing is thrown and the process is not stopped.
#pragma once

// Writes "Assertion failed: <expression>, file <source>, line <line>".
void ReportAssertion(const char* expression, const char* source, int line);

#define VRX_ASSERT_FAILED(expression, source) ReportAssertion(expression, source, __LINE__)
