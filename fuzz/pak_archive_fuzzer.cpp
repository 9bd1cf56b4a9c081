// Any bytes as a project container: open it, look names up and read every entry.
#define TL_FUZZ_TARGET "pak_archive_fuzzer"
#include "fuzz_target.h"
