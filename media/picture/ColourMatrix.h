// The luma coefficients of a VideoFrame's YCbCr matrix: BT.601, BT.2020, and BT.709 for every
// other value. Pure function, any thread.
#pragma once

namespace CorvelaneVideo {

struct MatrixCoefficients {
    double kr;
    double kb;
};

MatrixCoefficients matrixCoefficients(int matrix);

}  // namespace CorvelaneVideo
