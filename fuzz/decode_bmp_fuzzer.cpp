// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with BMP files.
#define TL_FUZZ_TARGET "decode_bmp_fuzzer"
#include "fuzz_target.h"
