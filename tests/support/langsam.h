#pragma once
namespace testsupport {

// How many times slower the code runs in this build: the bounds of "returns at once" are about
// the window not being held, not about the speed of a build that checks every memory access.
#ifdef KORVAT_ASAN
constexpr int kLangsam = 3;
#else
constexpr int kLangsam = 1;
#endif

}
