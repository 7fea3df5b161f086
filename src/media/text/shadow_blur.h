#pragma once
// The soft part of a drop shadow: a Gaussian blur of one float plane as two one-dimensional passes, samples
// outside the plane counting as 0.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::text {

// Weights for i from −r to r, r = ceil(3 sigma): exp(−i² / (2 sigma²)) in 64-bit, stored as 32-bit, then each
// divided by their sum. Empty for a sigma that is not above 0. A radius beyond 65,536 is cut there.
std::vector<float> gaussian(double sigma);

// `plane` is width × height values, rows from the top; blurred horizontally, then vertically, in place.
void blur_plane(std::vector<float>& plane, std::uint32_t width, std::uint32_t height, std::span<const float> kernel);

}  // namespace corvelin::text
