// Tone mapping of PQ or HLG BT.2020 light to 8-bit BT.709 with gamma 2.2, through two tables in
// place of pow and exp per pixel. Made for one conversion on the converting thread and dropped
// after it; holds no other state.
#pragma once

#include <cstdint>
#include <vector>

namespace CorvelaneVideo {

class ToneMapper {
public:
    // TRANSFER 1 is PQ, anything else HLG.
    ToneMapper(int transfer, double exposure);

    // One pixel of signal values (nominally 0 .. 1, BT.2020) to 8-bit BT.709 R, G, B in OUT.
    void mapPixel(double r, double g, double b, std::uint8_t out[3]) const;

private:
    int transfer_;
    double exposure_;
    std::vector<float> linear_;         // 4096 entries: signal * 4095, rounded
    std::vector<std::uint8_t> output_;  // 65536 entries: linear 0 .. 1 * 65535, rounded
};

}  // namespace CorvelaneVideo
