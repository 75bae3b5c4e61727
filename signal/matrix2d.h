#pragma once

#include <vector>

/// A rows x columns matrix of doubles, all zero at construction; holds the augmented
/// normal equations of the least-squares fits.
class Matrix2D
{
public:
    /// Throws std::runtime_error "Matrix2D: Dimensions too small. Minimum 1x1 matrix."
    /// when rows or cols is 0.
    Matrix2D(unsigned rows, unsigned cols);

    unsigned rows() const { return unsigned(data.size()); }
    unsigned cols() const { return unsigned(data.front().size()); }
    std::vector<double>& operator[](unsigned row) { return data[row]; }
    const std::vector<double>& operator[](unsigned row) const { return data[row]; }

private:
    std::vector<std::vector<double>> data;
};
