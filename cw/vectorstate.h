#pragma once

namespace veltrasat {

// Code that ran before in a thread, or in the thread that started it, may
// leave the upper halves of the x86 vector registers in use (seen on an
// AVX-512 machine, in the threads of the command-line decoder and of the
// receiver). Until something clears them, SSE instructions wait on them:
// there a logarithm took 130 ns instead of 5, and the decoder ran at two
// thirds of its speed. Clearing them costs one instruction.
inline void ClearUpperVectorState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx"))
        __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

} // namespace veltrasat
