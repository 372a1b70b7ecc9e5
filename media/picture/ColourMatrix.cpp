/*
 * Gives the red and blue luma weights for a matrix tag; green is the rest, for BT.601 1 - 0.299 -
 * 0.114 = 0.587.
 */
#include "media/picture/ColourMatrix.h"

#include "media/picture/VideoFrame.h"

namespace CorvelaneVideo {

MatrixCoefficients matrixCoefficients(int matrix)
{
    switch (matrix) {
    case VideoFrame::MatrixBt601:
        return {0.299, 0.114};
    case VideoFrame::MatrixBt2020:
        return {0.2627, 0.0593};
    default:
        return {0.2126, 0.0722};
    }
}

}  // namespace CorvelaneVideo
