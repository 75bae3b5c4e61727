/*
 * Reads and writes the single-precision FFTW planner's wisdom files; FFTW's nonzero result means
 * success.
 */
#include "signal/fftwwisdom.h"

#include <fftw3.h>

bool importFftwWisdom(const std::string& path)
{
    return fftwf_import_wisdom_from_filename(path.c_str()) != 0;
}

bool exportFftwWisdom(const std::string& path)
{
    return fftwf_export_wisdom_to_filename(path.c_str()) != 0;
}
