// The span pipeline built for x86-64 SSE2.
#define TARVEX_GLIDE_SPAN_NS sse2
#if TARVEX_GLIDE_X86 && defined(__SSE2__)
#include "platform/glide/glide_span.inc"
#endif
