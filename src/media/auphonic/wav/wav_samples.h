#pragma once
// The sample conversions of the exchange's WAV files: integer PCM of 8, 16, 24 or 32 bits and 32-bit float read
// as floats, and floats written as 24-bit integers. Reading divides by 2^(bits-1) while writing multiplies by
// 2^23 - 1, so a full-scale sample written here reads back a hair under 1.

#include <cstdint>
#include <span>

namespace corvelin::auphonic {

enum class SampleEncoding { Unsigned8, Signed16, Signed24, Signed32, Float32 };

// Bytes one sample takes.
std::uint32_t sample_bytes(SampleEncoding encoding);

// Converts out.size() little-endian samples starting at bytes (which holds at least out.size() × sample_bytes).
void decode_samples(std::span<const std::uint8_t> bytes, SampleEncoding encoding, std::span<float> out);

// A float as a 24-bit integer: clamped to [-1, 1] (NaN as 0), scaled by 8388607, halves rounded away from zero.
std::int32_t pcm24(float sample);

// Each sample's pcm24 as three little-endian bytes into out (which holds 3 × samples.size()).
void encode_pcm24(std::span<const float> samples, std::span<std::uint8_t> out);

}  // namespace corvelin::auphonic
