/* isa.h: the instruction set of the program's vector code, chosen once for
 * the processor at hand, and the one dispatch from a routine written over a
 * vector of lanes to its instance for that set.
 *
 * The widest set the processor runs is used: AVX-512 (lanes of 8 doubles),
 * AVX2 (4), SSE2 (2), else plain code (1 lane).  The assembly, the field and
 * the solver's row kernels all ask Isa(), and every set gives the same bits.
 */
#ifndef KAVOR_ISA_H
#define KAVOR_ISA_H

#include "solver/mathfn.h"

/* the instruction sets, from the plainest up: set s has lanes of 1 << s */
enum { IsaPlain, IsaSSE2, IsaAVX2, IsaAVX512, IsaCount };

/* the widest lanes, AVX-512's: room for the points of any set's lanes */
enum { MaxLanes = 1 << IsaAVX512 };

/* the set in use, -1 until Isa chooses it; the tests and the benchmark,
   which compare the sets, put one in use themselves */
extern int IsaInUse;

/* the set in use: the widest this processor runs, chosen at the first call */
int Isa(void);

/* 1 when this processor and build run the set isa */
int HasIsa(int isa);

/* the set whose lanes are W wide, or -1 when there is none */
int IsaOfWidth(int W);

/* the width of the lanes in use */
int LaneWidth(void);

/* the target attribute of the functions that run lanes of width W */
#if defined(__x86_64__) || defined(__i386__)
#define KAVOR_LANES_2 __attribute__((target("sse2")))
#define KAVOR_LANES_4 __attribute__((target("avx2")))
#define KAVOR_LANES_8 __attribute__((target("avx512f")))
#else
#define KAVOR_LANES_2
#define KAVOR_LANES_4
#define KAVOR_LANES_8
#endif

/* The instances of a routine K::Run<V>, written once over the lane vector
   V, each compiled for its instruction set; S is the routine's pointer
   type.  K::Run is always inlined, so its vectors never cross a call. */
template <class K, class S> struct OnLanes;
template <class K, class R, class... A> struct OnLanes<K, R (*)(A...)> {
    static R Run1(A... a) { return K::template Run<Lanes<1>::D>(a...); }
    KAVOR_LANES_2 static R Run2(A... a) { return K::template Run<Lanes<2>::D>(a...); }
    KAVOR_LANES_4 static R Run4(A... a) { return K::template Run<Lanes<4>::D>(a...); }
    KAVOR_LANES_8 static R Run8(A... a) { return K::template Run<Lanes<8>::D>(a...); }
    /* the instance for the set isa */
    static constexpr R (*For(int isa))(A...)
    {
        return isa == IsaAVX512 ? Run8 : isa == IsaAVX2 ? Run4 : isa == IsaSSE2 ? Run2 : Run1;
    }
};

/* K::Run over the lanes of the set in use */
template <class K, class... A> inline void RunOnLanes(A... a)
{
    OnLanes<K, void (*)(A...)>::For(Isa())(a...);
}

#endif
