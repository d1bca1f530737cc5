// The span pipeline built for x86-64 processors with AVX2 (this file is compiled with -mavx2; it runs only
// where the processor reports AVX2).
#define TARVEX_GLIDE_SPAN_NS avx2
#if TARVEX_GLIDE_X86 && defined(__AVX2__)
#include "platform/glide/glide_span.inc"
#endif
