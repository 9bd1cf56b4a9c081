#include "compress/vector_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tl {

#if defined(__x86_64__) || defined(__i386__)
namespace {

__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }

// Without AVX the routines that dirty the state never run, and the instruction would not exist.
const bool kHasAvx = [] {
    __builtin_cpu_init();  // this may run before the compiler's own start-up code has
    return __builtin_cpu_supports("avx") != 0;
}();

}  // namespace

void ClearUpperVectorState() {
    if (kHasAvx) ZeroUpper();
}
#else
void ClearUpperVectorState() {}
#endif

}  // namespace tl
