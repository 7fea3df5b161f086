#pragma once
// What one render needs, built per request by the engine and copied at will, and what a rendered still
// brings back.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/model/project.h"

namespace corvelin::render {
class RenderAssets;
}

namespace corvelin::seams {

struct RenderContext {
  // Overrides the canvas size; the media side makes each side even and at least 2.
  std::optional<std::pair<double, double>> size;
  Project project;  // a snapshot: the render never sees later edits
  std::filesystem::path folder;
  // The file the project was read from: a snapshot beside an export stands for it. Empty when there is none.
  std::filesystem::path project_file;
  // One of the project's alternate output formats, rendered at that format's size.
  std::optional<std::string> format;
  // Where finished analysis results (proxies, mattes, converted copies, cleaned voices) come from; shared by
  // copies. Without it nothing is taken from analysis.
  std::shared_ptr<const render::RenderAssets> analysis;
  // Sources come from their proxy copies where those exist; the engine's own renders leave it off.
  bool use_proxies = false;
};

struct RenderedFrame {
  std::vector<std::uint8_t> png;
  std::vector<std::string> warnings;  // what the renderer left undone (missing media, a matte not made yet)
};

// One still of a contact sheet.
struct SheetFrame {
  Time time;
  std::vector<std::uint8_t> png;
};

}  // namespace corvelin::seams
