#pragma once
// Screen pictures in the encoder's format when their size is not the encoder's: a recorded window that was
// resized, or a display that changed its mode, gives BGRA pictures of another size, which are scaled into the
// encoder's size and converted to NV12 here, with the BT.709 matrix in video range, in 16-bit fixed point.
//
// The callers guarantee whole input: `byte_count` covers every row read at `bytes_per_row`, each row holds at
// least 4 × width bytes, and the result is at least 2 × 2. Nothing outside the bytes is ever read; input that
// breaks these limits gives black or cut pictures, never a fault.

#include <cstddef>
#include <cstdint>

#include "media/io/frames/decoded_frame.h"

namespace corvelin::record::screen {

// Reduces by the whole `factor` (1: none), each output pixel the rounded mean of its factor × factor block,
// then converts. The size is (width ÷ factor, height ÷ factor), each rounded down to even.
DecodedFrame bgra_to_nv12(const std::uint8_t* pixels, std::size_t byte_count, std::size_t bytes_per_row,
                          std::uint32_t width, std::uint32_t height, std::uint32_t factor, double time);

// Fits the picture into dst_width × dst_height (each rounded down to even): by a whole factor from 1 to 8 when
// one gives exactly that size, else scaled by area averages and centred on black.
DecodedFrame bgra_into_nv12(const std::uint8_t* pixels, std::size_t byte_count, std::size_t bytes_per_row,
                            std::uint32_t src_width, std::uint32_t src_height, std::uint32_t dst_width,
                            std::uint32_t dst_height, double time);

}  // namespace corvelin::record::screen
