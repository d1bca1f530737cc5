// The x86 vector intrinsics, for the files compiled for AVX2 and AVX-512.
//
// GCC 12's AVX-512 headers begin many intrinsics from a deliberately undefined
// register (a variable initialised from itself), and its uninitialised-use analysis
// reports that line of the header at every place such an intrinsic is inlined: some
// hundreds of warnings about the compiler's own headers. The warnings are switched
// off for the headers' lines only; the code that uses the intrinsics keeps them.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
