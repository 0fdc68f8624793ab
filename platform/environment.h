// Lookup of the process environment, exact and case-sensitive, and %NAME% expansion by it.
#pragma once

#include "platform/result.h"
#include "platform/shared_string.h"

// Answers whether the variable is set; when it is, `value` receives its value (possibly empty).
bool lookupEnvironment(const SharedString& name, SharedString& value);

// The value of the variable as the environment holds it, or null when it is not set. The text
// stays valid until that variable is changed.
const char* environmentText(const char* name);

// Expands %NAME% references of `text` by the environment (names matched exactly); a reference
// to an unset variable, and a "%" without a closing one, stay as written. Answers the size of
// the result including its terminating zero, and writes it to `buffer` only when it fits in
// `size` bytes.
int expandEnvironmentReferences(const char* text, char* buffer, int size);

// Adds or replaces a variable of the process environment; failed for a name that is empty or
// holds "=".
SystemResult setEnvironment(const SharedString& name, const SharedString& value);
