// Any bytes as a project description: parse, then write what was read and parse that again.
#define TL_FUZZ_TARGET "xml_reader_fuzzer"
#include "fuzz_target.h"
