// The marks of the continuation-line rule.
#include "conversion/rewrite_line.h"

namespace descfix {

const CharSet ContinuationMarks{'-', '|'};

}  // namespace descfix
