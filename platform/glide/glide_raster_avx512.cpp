// The span pipeline built for x86-64 processors with AVX-512 (foundation, byte and word, and the 256-bit
// forms): the AVX2 build with its one-pass stages over whole chunks (only those functions are compiled for
// AVX-512; it runs only where the processor reports all of them).
#define TARVEX_GLIDE_SPAN_NS avx512
#define TARVEX_GLIDE_WIDE_CHUNKS 1
#if TARVEX_GLIDE_X86 && defined(__AVX2__) && defined(__GNUC__)
#include "platform/glide/glide_span.inc"
#endif
