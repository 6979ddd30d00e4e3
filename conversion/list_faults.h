// What keeps a list from being carried over whole by the line model, told by the message that
// refuses it. An empty message: nothing.
#pragma once

#include "dos/text_file.h"
#include "run_end/refusal.h"

namespace descfix {

// At the end of the list's text: lines that end in LF alone, or text after the end-of-file mark
// that would be left out. Reads the rest of the file.
Refusal EndFault(dos::TextInput& list);

}  // namespace descfix
