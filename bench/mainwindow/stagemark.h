#pragma once
// The milestones of a start, written by the started program to standard error as
// "@stage <name> <nanoseconds of the monotonic clock>"; bench_startup, which started it, reads
// them against the moment it started the process (the clock is the same for both).

#include <cstdio>
#include <ctime>

namespace stage {

inline long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

inline void mark(const char* name)
{
    std::fprintf(stderr, "@stage %s %lld\n", name, nowNs());
    std::fflush(stderr);
}

} // namespace stage
