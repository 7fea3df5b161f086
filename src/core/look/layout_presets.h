#pragma once
// The 26 built-in layout presets, the resolution of any layout choice into the arrangement to draw, and
// the one-line descriptions of choices and regions used in read-outs, notes and the review log.

#include <string>
#include <string_view>
#include <vector>

#include "core/look/layout.h"
#include "core/look/layout_geometry.h"

namespace corvelin {

struct LayoutPresetEntry {
  std::string id;  // lower case with hyphens, unique in the catalogue
  std::string name;
  LayoutArrangement arrangement;      // stored sanitised
  std::vector<LayoutSource> sources;  // what the preset needs in order to show; may be empty

  // Whether every source the preset needs is available.
  bool is_available(AvailableSources av) const;

  // The preset's arrangement fitted to the project's camera bubble: an overlay takes the bubble's centre
  // and height, the frame's shape (else the bubble's), shows, and mirrors only a camera as the bubble
  // does; the result is sanitised.
  LayoutArrangement fitted_arrangement(const LayoutBubble& bubble) const;

  friend bool operator==(const LayoutPresetEntry&, const LayoutPresetEntry&) = default;
};

struct LayoutPresetCatalog {
  // Builds the catalogue afresh.
  static std::vector<LayoutPresetEntry> make_built_in();
  // The catalogue, built once on first use and shared read-only for the life of the process.
  static const std::vector<LayoutPresetEntry>& built_in();
  // The first entry whose id equals `id` ignoring case, or null. The entry lives as long as the process.
  static const LayoutPresetEntry* entry(std::string_view id);
};

// What a layout choice draws with the given camera bubble and sources: a preset that cannot show gives the
// scene (screen with the camera bubble); an arrangement wins over the preset's own; a kind other than
// custom wins over an arrangement without a preset. The result only draws available sources.
LayoutArrangement resolved(const LayoutChoice& choice, const LayoutBubble& bubble, AvailableSources av);

// "split-r", "stack, customised" (a preset whose arrangement differs from the preset's own in more than
// the overlay bubble's place and size), the kind's word, or "custom".
std::string summary(const LayoutChoice& choice);

// "layout split-r, ease 0.4 s", "layout custom, cut": the choice's summary and the transition, its
// duration as stored rather than as played.
std::string summary(const LayoutRegion& region);

}  // namespace corvelin
