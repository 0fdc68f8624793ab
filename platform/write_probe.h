// Testing whether a directory takes new files, without harming a file already there.
#pragma once

#include "platform/result.h"
#include "platform/shared_string.h"

// Creates the file at the Windows-form path exclusively and removes it again. When a file or
// directory of that name already exists it is left untouched and the writability of the
// directory that holds it is tested instead. Answers ok when writable, else why not.
SystemResult probeWritable(const SharedString& path);
