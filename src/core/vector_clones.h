// Hot loops are compiled three times, for AVX-512, for AVX2 with FMA and for
// the plain x86-64 baseline, and the program picks the best one the processor
// has when it starts. Elsewhere (other processors, the sanitizer builds) a
// function is compiled once as usual.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define HVK_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define HVK_VECTOR_CLONES
#endif
