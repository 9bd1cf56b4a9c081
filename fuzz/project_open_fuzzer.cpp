// Any bytes as a whole project file: read it completely and apply it to a document.
#define TL_FUZZ_TARGET "project_open_fuzzer"
#include "fuzz_target.h"
