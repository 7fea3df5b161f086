#pragma once
// For tests and benchmarks: stand-ins of the matting network with its real input and output names, and small
// grey source movies.
//
// The stand-in's alpha "pha" is the picture's brightness (the mean of its three channels); each state output
// "r{n}o" is its state input plus one, so a state that went round k times reads k; "fgr" is the picture.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/time/time.h"
#include "media/onnx/session.h"

namespace corvelin::testing {

struct RVMGraph {
  // The model frame "src" fixes as [1,3,height,width]; free sizes when absent.
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  // Inputs and outputs left out, to make a model the runner can't use.
  std::vector<std::string> without;
  // "pha" as a [1,1,1,1] tensor instead of the frame's alpha: every prediction malformed.
  bool malformed_alpha = false;
  // "r1o" doubles "r1i" along its third axis and "pha" adds zero times "r1i": the first prediction works and
  // every later one fails, as the grown state no longer broadcasts against the frame.
  bool fails_after_first = false;
  // Extra 3 × 3 convolutions over the picture before the alpha, to give the graph a network's cost.
  int convolutions = 0;

  std::string bytes() const;
  // The bytes written to `path`.
  bool write(const std::filesystem::path& path) const;
};

// An H.264 movie of width × height, one frame per luma level (video range, neutral chroma) at `rate` frames a
// second; false when it can't be written.
bool write_grey_movie(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                      const std::vector<std::uint8_t>& levels, double rate = 30);

// The time and the centre luma level of every frame of a movie, up to the first that can't be read.
std::vector<std::pair<Time, int>> centre_levels(const std::filesystem::path& path);

}  // namespace corvelin::testing
