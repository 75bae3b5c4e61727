#pragma once

#include <string>

/// FFTW's wisdom: what its planner learned, kept in a file so that each machine plans its
/// transform sizes once (FFTW_PATIENT planning costs about half a second per start).
/// Not thread-safe, like FFTW's planner: call before any DopplerProcessor is built or
/// while none is being built.

/// Adds the wisdom of the file to the planner's; false when the file is missing or not
/// wisdom (the planner then plans afresh).
bool importFftwWisdom(const std::string& path);

/// Writes all the planner's wisdom to the file, replacing it; false when it cannot be written.
bool exportFftwWisdom(const std::string& path);
