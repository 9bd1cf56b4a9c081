#pragma once

namespace tl {

// ISA-L's hand-written AVX routines return with the upper halves of the vector registers
// dirty. Until they are cleared, every SSE instruction that follows pays a transition penalty
// on many x86 cores: zlib's deflate ran 11 % slower after each checksum. Call this after them.
void ClearUpperVectorState();

}  // namespace tl
