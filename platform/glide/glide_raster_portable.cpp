// The span pipeline built for any processor (plain loops over arrays).
#define TARVEX_GLIDE_PORTABLE 1
#define TARVEX_GLIDE_SPAN_NS portable
#include "platform/glide/glide_span.inc"
