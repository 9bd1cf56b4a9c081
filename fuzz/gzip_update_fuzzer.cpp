// Any bytes as an existing ".css.gz" file that Save Compressed CSS updates.
#define TL_FUZZ_TARGET "gzip_update_fuzzer"
#include "fuzz_target.h"
