/*
 * Builds a zero-filled matrix as equally long rows, rejecting a zero row or column count.
 */
#include "signal/matrix2d.h"

#include <stdexcept>

Matrix2D::Matrix2D(unsigned rows, unsigned cols)
{
    if (rows == 0 || cols == 0)
        throw std::runtime_error("Matrix2D: Dimensions too small. Minimum 1x1 matrix.");
    data.assign(rows, std::vector<double>(cols, 0.0));
}
