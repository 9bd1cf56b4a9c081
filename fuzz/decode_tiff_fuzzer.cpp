// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with TIFF files.
#define TL_FUZZ_TARGET "decode_tiff_fuzzer"
#include "fuzz_target.h"
