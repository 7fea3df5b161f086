#pragma once
// The words every Library view shares: the rail's seven tabs with their fixed sub-tabs, the library item that
// every tile, card, drag and drop carries, its kind with what placing it needs, the titled group of items, and
// the item ids ("take:…", "template:my/…") the views use as element ids and drag payloads. Items are plain
// values, made anew from the project, the built-in catalogues and the kit whenever a list is asked for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/model/media_item.h"
#include "core/model/transition.h"

namespace corvelin::graphic_templates {
struct GraphicTemplate;
}

namespace corvelin::app::library_tabs {

// The rail's tabs in rail order; the byte is the tab's position.
enum class Tab : std::uint8_t { Media, Script, Text, Effects, Graphics, Audio, Brands };

inline constexpr std::array<Tab, 7> kTabs = {Tab::Media,    Tab::Script, Tab::Text,  Tab::Effects,
                                             Tab::Graphics, Tab::Audio,  Tab::Brands};

// The name the settings keep the last open tab under: "media", "script", … "brands".
std::string_view tab_key(Tab tab);
// "Media", "Script", … "Brands".
std::string_view tab_label(Tab tab);
// The tab's sub-tabs by label, in the order the strip shows them; the first is the default.
std::span<const std::string_view> sub_tabs(Tab tab);

// The "From" line of an item card.
inline constexpr std::string_view kBuiltIn = "Built in";
inline constexpr std::string_view kThisProject = "This project";
inline constexpr std::string_view kBrandKit = "Brand kit";
inline constexpr std::string_view kMyTemplates = "My templates";
inline constexpr std::string_view kKit = "Kit";

// The cases of ItemKind, each with what placing it needs (kept outside it so that the variant sees them whole).
namespace item_kinds {

struct Take {
  std::vector<std::string> media_ids;
  bool rejected = false;
  friend bool operator==(const Take&, const Take&) = default;
};
struct File {
  std::string media_id;
  MediaRole role = MediaRole::other;
  friend bool operator==(const File&, const File&) = default;
};
// A title preset's id; the brand blocks "label" and "callout" are titles of their own presets.
struct Title {
  std::string preset;
  friend bool operator==(const Title&, const Title&) = default;
};
struct CaptionStyle {
  std::string preset;
  friend bool operator==(const CaptionStyle&, const CaptionStyle&) = default;
};
struct Effect {
  std::string effect_type;
  friend bool operator==(const Effect&, const Effect&) = default;
};
struct Transition {
  TransitionType transition = TransitionType::dissolve;
  friend bool operator==(const Transition&, const Transition&) = default;
};
struct SectionCard {
  friend bool operator==(const SectionCard&, const SectionCard&) = default;
};
// A built-in sound by its asset library id.
struct Sound {
  std::string asset_id;
  friend bool operator==(const Sound&, const Sound&) = default;
};
struct KitSound {
  std::string role;
  std::string path;  // the sound's file
  double level = 0;  // dB
  friend bool operator==(const KitSound&, const KitSound&) = default;
};
struct Template {
  std::string full_id;
  friend bool operator==(const Template&, const Template&) = default;
};
struct Overlay {
  std::string overlay_id;
  friend bool operator==(const Overlay&, const Overlay&) = default;
};
struct Light {
  std::string light_id;
  friend bool operator==(const Light&, const Light&) = default;
};
struct CameraMove {
  std::string move_id;
  friend bool operator==(const CameraMove&, const CameraMove&) = default;
};

}  // namespace item_kinds

// What an item is.
struct ItemKind {
  using Take = item_kinds::Take;
  using File = item_kinds::File;
  using Title = item_kinds::Title;
  using CaptionStyle = item_kinds::CaptionStyle;
  using Effect = item_kinds::Effect;
  using Transition = item_kinds::Transition;
  using SectionCard = item_kinds::SectionCard;
  using Sound = item_kinds::Sound;
  using KitSound = item_kinds::KitSound;
  using Template = item_kinds::Template;
  using Overlay = item_kinds::Overlay;
  using Light = item_kinds::Light;
  using CameraMove = item_kinds::CameraMove;

  // The cases in their fixed order.
  using Value = std::variant<Take, File, Title, CaptionStyle, Effect, Transition, SectionCard, Sound, KitSound,
                             Template, Overlay, Light, CameraMove>;
  Value value;

  friend bool operator==(const ItemKind&, const ItemKind&) = default;
};

struct Item {
  std::optional<double> length;  // seconds it gets when placed; none when it takes its length from elsewhere
  std::string id;                // "{kind word}:{identifier}", unique in the whole library
  std::string name;
  std::string detail;
  std::string goes_on;                 // the card's "Goes on"; for a take, the summary of its files
  std::optional<std::string> picture;  // a file whose picture the tile shows
  ItemKind kind;
  std::string_view from = kBuiltIn;  // one of the constant "From" texts above
  bool in_use = false;               // the caption style the project uses now

  friend bool operator==(const Item&, const Item&) = default;
};

// One titled block of tiles.
struct Group {
  std::string title;
  std::vector<Item> items;

  friend bool operator==(const Group&, const Group&) = default;
};

// "template:" and the full id of a saved template, else "template:" and the bare id.
std::string template_item_id(const graphic_templates::GraphicTemplate& graphic);

namespace rail {

// The tab whose key is exactly the text; none for any other text.
std::optional<Tab> tab_from_key(std::string_view key);
// The rail button's tooltip: the label, two spaces and the shortcut, "⌥⌘{n}" for Mac keys, else
// "Ctrl+Alt+{n}", n counted from 1.
std::string tooltip(Tab tab, bool mac_keys);

}  // namespace rail

}  // namespace corvelin::app::library_tabs
