// Any bytes as a user's template file: parse, then render it for a small sheet.
#define TL_FUZZ_TARGET "sheet_template_fuzzer"
#include "fuzz_target.h"
