// Any bytes as an existing ".zip" file that the ZIP package updates.
#define TL_FUZZ_TARGET "zip_update_fuzzer"
#include "fuzz_target.h"
