#pragma once
// A kit edit: the changes a person asks for on one kit version, as a plain value. It names files to add by
// their paths and files to take out by their names, never touches a file itself, and says nothing about a
// field left at its default. `check_token` is the check every token value passes before it enters a draft.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/errors/service_error.h"
#include "core/json/json.h"
#include "core/kit/kit.h"
#include "core/kit/kit_direction.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"
#include "core/params/param_value.h"
#include "core/params/voice_chain.h"
#include "core/result.h"

namespace corvelin {

// The canvas backdrop an edit sets.
struct KitBackdrop {
  struct None {};
  struct Solid {
    std::string colour;  // hex text such as "#101014", checked when the draft is made
  };
  struct Gradient {
    std::string id;  // a built-in gradient's id
  };
  struct Picture {
    std::filesystem::path path;  // copied into the kit's "images" folder
  };
  std::variant<None, Solid, Gradient, Picture> value;

  // Texts byte for byte; pictures as paths, component by component ("a//b/./c/" equals "a/b/c").
  friend bool operator==(const KitBackdrop& a, const KitBackdrop& b);
};

// One sound role's change: a level in dB and a file, each optional.
struct SoundChange {
  std::optional<double> level;
  std::optional<std::filesystem::path> file;

  friend bool operator==(const SoundChange&, const SoundChange&) = default;
};

// Taking a choice away, as opposed to leaving it alone (an absent optional).
struct ClearChoice {
  friend bool operator==(const ClearChoice&, const ClearChoice&) = default;
};
// The kit says explicitly that there is no voice chain (null in its settings).
struct NoVoiceChain {
  friend bool operator==(const NoVoiceChain&, const NoVoiceChain&) = default;
};
// The kit stops setting a voice chain at all (the part is absent).
struct UnsetVoiceChain {
  friend bool operator==(const UnsetVoiceChain&, const UnsetVoiceChain&) = default;
};

struct KitEdit {
  std::optional<std::string> name;
  // No value: back to the default token, or out when the defaults have no such token.
  std::map<std::string, std::optional<ParamValue>> tokens;
  std::vector<std::filesystem::path> font_files;
  std::vector<std::filesystem::path> logos;
  std::vector<std::string> remove_logos;
  std::optional<std::string> main_logo;
  std::optional<KitBackdrop> backdrop;
  std::optional<LayoutBubble> bubble;
  std::optional<ScreenPlacement> screen;
  std::optional<std::variant<std::string, ClearChoice>> layout;  // a layout preset id, or clear
  std::optional<std::variant<CanvasAspect, ClearChoice>> aspect;
  std::optional<std::variant<KitCaptionStyle, ClearChoice>> captions;
  std::optional<std::vector<Json>> export_presets;
  std::optional<std::variant<VoiceChain, NoVoiceChain, UnsetVoiceChain>> voice_chain;
  // No value: take the role's sound out.
  std::map<std::string, std::optional<SoundChange>> sounds;
  std::optional<KitDirection> direction;
  std::map<std::string, std::string> headings;  // heading as typed -> section text
  std::vector<std::filesystem::path> references;
  std::vector<std::string> remove_references;

  KitEdit clone() const { return *this; }
  bool is_empty() const;

  friend bool operator==(const KitEdit&, const KitEdit&);
};

namespace kits {

// Whether two paths are the same component by component: "a//b", "a/b/" and "a/./b" are one place.
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b);

// The value to store under a token name, or "badRequest" with the reason.
Result<ParamValue, ServiceError> check_token(std::string_view name, const ParamValue& value);

// The text between double quotes, quote marks and backslashes escaped, \n \r \t written so and any other
// control character as \u{hex}.
std::string quoted_form(std::string_view text);

// "easeInOut", "easeOut", "easeIn", "linear".
const std::vector<std::string>& easing_names();

}  // namespace kits
}  // namespace corvelin
