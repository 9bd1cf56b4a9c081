// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with PNG files.
#define TL_FUZZ_TARGET "decode_png_fuzzer"
#include "fuzz_target.h"
