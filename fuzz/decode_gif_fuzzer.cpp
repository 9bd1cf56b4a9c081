// Any bytes through the decoder entry that Add Sprite Layer uses, seeded with GIF files.
#define TL_FUZZ_TARGET "decode_gif_fuzzer"
#include "fuzz_target.h"
