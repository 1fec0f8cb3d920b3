// Upper-casing by simple one-to-one Unicode mapping (no locale, no length change): ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic letters. Other code units stay as they are.
#pragma once

#include "rtl/ustring.h"

namespace platform {

char16_t upper_char(char16_t c);
ustring upper_case(ustring_view text);

}  // namespace platform
