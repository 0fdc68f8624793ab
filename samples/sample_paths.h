// Keeping request-derived path parts inside the directory they belong to.
#pragma once

#include "platform/shared_string.h"

// Whether the text, split at "\" and "/", has a part that is exactly "..".
bool hasParentPart(const SharedString& text);
