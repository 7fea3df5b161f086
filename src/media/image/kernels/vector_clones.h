#pragma once
// The row kernels are loops over lanes of floats that the compiler vectorises; built for the baseline x86-64
// processor they work four lanes at a time. Under GCC a marked function is also built for processors with
// AVX2, eight lanes at a time, and the program takes that build where the processor has it. AVX2 brings no
// fused multiply-add, so both builds do the same f32 operations and give the same bits. Under clang (the
// sanitizer and fuzz builds) and on other processors the one build stays.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define CORVELIN_VECTOR_CLONES [[gnu::target_clones("avx2", "default")]]
#else
#define CORVELIN_VECTOR_CLONES
#endif
