// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with JPEG files.
#define TL_FUZZ_TARGET "decode_jpeg_fuzzer"
#include "fuzz_target.h"
