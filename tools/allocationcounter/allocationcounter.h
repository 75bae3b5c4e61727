#pragma once

/// Heap allocations made by this process so far, from any thread. Linking this library
/// replaces the global operator new, so tests and benchmarks can show that a step of the
/// audio thread allocates nothing.
long heapAllocationCount();
