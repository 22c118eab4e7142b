// Force-included by check-msvc-mode.sh ahead of every source it compiles. It fills three
// gaps of Wine's Microsoft-compatible headers that stand between them and libc++ in
// MSVC mode; none concerns the module, which calls none of these functions.
#pragma once

// Wine's <math.h> lacks the C99 long double functions (and erfcf, nexttowardf) that
// Microsoft's C runtime declares. libc++'s <cmath> names them in its overloads, and
// libc++ 14 reaches <cmath> from <utility> through <compare>. Declarations are enough:
// the check compiles and never links. In the Microsoft ABI long double is double.
#ifdef __cplusplus
extern "C" {
#endif
long double acosl(long double);
long double acoshl(long double);
long double asinl(long double);
long double asinhl(long double);
long double atanl(long double);
long double atanhl(long double);
long double cbrtl(long double);
long double ceill(long double);
long double cosl(long double);
long double coshl(long double);
long double erfl(long double);
long double erfcl(long double);
long double expl(long double);
long double exp2l(long double);
long double expm1l(long double);
long double fabsl(long double);
long double floorl(long double);
long double lgammal(long double);
long double logl(long double);
long double log10l(long double);
long double log1pl(long double);
long double log2l(long double);
long double logbl(long double);
long double nearbyintl(long double);
long double sinl(long double);
long double sinhl(long double);
long double sqrtl(long double);
long double tanl(long double);
long double tanhl(long double);
long double tgammal(long double);
long double atan2l(long double, long double);
long double fdiml(long double, long double);
long double fmaxl(long double, long double);
long double fminl(long double, long double);
long double fmodl(long double, long double);
long double hypotl(long double, long double);
long double nextafterl(long double, long double);
long double nexttowardl(long double, long double);
long double powl(long double, long double);
long double remainderl(long double, long double);
long double frexpl(long double, int*);
long double ldexpl(long double, int);
long double modfl(long double, long double*);
long double remquol(long double, long double, int*);
long double scalbnl(long double, int);
long double scalblnl(long double, long);
int ilogbl(long double);
float erfcf(float);
float nexttowardf(float, long double);
#ifdef __cplusplus
}
#endif

// Wine's <winnt.h> defines _InterlockedCompareExchange128 itself for every clang,
// which clang with -fms-extensions already has built in (a redefinition error). Wine's
// definition is given another name; nothing here calls either.
#define _InterlockedCompareExchange128 IOCommonWine_InterlockedCompareExchange128

// Wine's <time.h> lacks struct timespec, which Microsoft's declares (C11). libc++'s
// thread support names it, and libc++ 14 reaches that from <string>, <optional> and
// <atomic> through <functional> and <memory>. Microsoft's layout: time_t is 64 bits.
#ifdef __cplusplus
extern "C" {
#endif
struct timespec {
  long long tv_sec;
  long tv_nsec;
};
#ifdef __cplusplus
}
#endif
