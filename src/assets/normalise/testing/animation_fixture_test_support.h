#pragma once
// Animated pictures made in memory for the normaliser's tests: GIFs through giflib's encoder (palette frames
// placed on a logical screen), animated WebPs through libwebp's animation encoder, and APNGs written chunk by
// chunk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvelin::testing_assets {

struct GifFrame {
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width × height palette indices; empty: every pixel index 1
  int delay = 10;                     // hundredths of a second
  int disposal = 0;                   // 0 unspecified, 1 keep, 2 background, 3 previous
  int transparent = -1;               // the transparent index, or -1
};

// A palette of four colours: 0 black, 1 red, 2 green, 3 blue.
std::string gif_bytes(int screen_width, int screen_height, const std::vector<GifFrame>& frames);

// A canvas-sized straight-RGBA frame and how long it shows.
struct CanvasFrame {
  std::vector<std::uint8_t> rgba;
  int delay_ms = 100;
};
std::vector<std::uint8_t> solid_rgba(int width, int height, std::uint32_t rgba);  // 0xRRGGBBAA

std::string webp_bytes(int width, int height, const std::vector<CanvasFrame>& frames);
// Each frame's delay written as delay_ms / 1000.
std::string apng_bytes(int width, int height, const std::vector<CanvasFrame>& frames);

void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace corvelin::testing_assets
