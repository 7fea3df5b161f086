#pragma once
// The generated takes the Generated tab lists, grouped by the request that made them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace corvelin {
class AssetLibrary;
}

namespace corvelin::app::library_tabs::generate {

struct Take {
  Asset asset;
  std::optional<std::filesystem::path> picture;  // a local picture to show for it

  friend bool operator==(const Take&, const Take&) = default;
};

// The takes one request made.
struct Generation {
  std::string group;        // the remote "group", or the asset id without one
  std::string summary;      // the prompt, or empty
  std::string model_name;   // the remote "modelName", or empty
  std::vector<Take> takes;  // by take number, unreadable numbers first

  friend bool operator==(const Generation&, const Generation&) = default;
};

// A take number: an optional sign and decimal digits that fit in 64 bits; anything else reads as none.
std::optional<std::int64_t> take_number(std::string_view text);

// In the order of each request's newest take (the takes come newest first).
std::vector<Generation> generations(const std::vector<Take>& takes);

// fal's assets in the catalogue, newest first, at most 80, each with its picture when one is on disk; a failed
// search gives none.
std::vector<Take> run_takes(const std::shared_ptr<AssetLibrary>& library);

}  // namespace corvelin::app::library_tabs::generate
