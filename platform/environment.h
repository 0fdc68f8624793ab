// Lookup of the process environment, exact and case-sensitive.
#pragma once

#include "platform/result.h"
#include "platform/shared_string.h"

// Answers whether the variable is set; when it is, `value` receives its value (possibly empty).
bool lookupEnvironment(const SharedString& name, SharedString& value);

// The value of the variable as the environment holds it, or null when it is not set. The text
// stays valid until that variable is changed.
const char* environmentText(const char* name);

// Adds or replaces a variable of the process environment; failed for a name that is empty or
// holds "=".
SystemResult setEnvironment(const SharedString& name, const SharedString& value);
