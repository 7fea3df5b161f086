#pragma once
// Resampling a picture to another size with the Catmull-Rom cubic, one separable pass per axis. Shrinking widens
// the kernel by the shrink factor, so every source pixel still counts; pixel centres meet, and samples beyond the
// edge repeat the edge.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::catmull_rom {

// The kernel at distance x: 1 at 0, 0 at every other whole number, nothing from 2 on.
double weight(double x);

// Four floats a pixel (rows top first) from width × height to target_width × target_height; every side at
// least 1. Values may overshoot the source's range near sharp edges, as the cubic does.
std::vector<float> resampled(std::span<const float> pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t target_width, std::uint32_t target_height);

}  // namespace corvelin::catmull_rom
