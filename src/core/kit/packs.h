#pragma once
// Content packs: named bundles of ready-made caption and title styles, scene presets and graphic
// templates, compiled into the program as text. The built-in packs are decoded once, on first use, and
// are immutable from then on; any thread may ask for them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json_codec.h"
#include "core/json/parse.h"
#include "core/kit/scene_preset.h"
#include "core/kit/title_preset.h"

namespace corvelin {

// Who a pack is.
struct PackManifest {
  std::string id;  // stamped into every preset and template of the pack
  std::string name;
  std::int64_t version = 0;
  std::optional<std::string> licence;  // the credit and licence line shown with the pack
  std::optional<std::string> summary;

  friend bool operator==(const PackManifest&, const PackManifest&) = default;
};

// Read only: "id", "name" (texts) and "version" (integer) required; "licence" and "summary" optional.
template <>
struct JsonCodec<PackManifest> {
  static Result<PackManifest, DecodeError> read(const Json& j);
};

// One compiled-in graphic template: its id, its settings text, its composition HTML and its poster
// image (PNG bytes; empty when it has none).
struct PackTemplateSource {
  std::string_view id;
  std::string_view settings;
  std::string_view composition;
  std::span<const unsigned char> poster;
};

// The compiled-in source of one pack: static texts for the program's life.
struct PackSource {
  std::string_view manifest;
  std::vector<std::string_view> captions;  // TitlePreset JSON texts, in table order
  std::vector<std::string_view> scenes;    // ScenePreset JSON texts, in table order
  std::string_view base_style;             // shared by every template of the pack
  std::string_view runtime_script;         // likewise
  std::vector<PackTemplateSource> templates;
};

// One decoded pack.
struct Pack {
  PackManifest manifest;
  std::vector<TitlePreset> titles;
  std::vector<ScenePreset> scenes;
  // The template entries as compiled in, with the shared style and script they are built with; the
  // graphics module builds its templates from them.
  std::vector<PackTemplateSource> template_sources;
  std::string_view base_style;
  std::string_view runtime_script;

  // Parses and decodes each text in order; the first failure of either step fails the whole list.
  template <JsonReadable T>
  static Result<std::vector<T>, DecodeError> from_texts(std::span<const std::string_view> texts);

  // Decodes the manifest, the caption styles and the scene presets, and stamps the manifest's id into
  // every preset.
  static Result<Pack, DecodeError> from_source(const PackSource& source);
};

// One JSON text parsed and decoded.
template <JsonReadable T>
Result<T, DecodeError> decode_text(std::string_view text) {
  const Json json = TRY(parse(text));
  return from_json<T>(json);
}

template <JsonReadable T>
Result<std::vector<T>, DecodeError> Pack::from_texts(std::span<const std::string_view> texts) {
  std::vector<T> out;
  out.reserve(texts.size());
  for (std::string_view text : texts) out.push_back(TRY(decode_text<T>(text)));
  return out;
}

namespace packs {

// The compiled-in pack table: one entry, "scrivala".
std::vector<PackSource> built_in_sources();

// Decodes each source in order. A source that fails is left out whole, with one line on standard error
// naming the failure; the others still load.
std::vector<Pack> build(std::span<const PackSource> sources);

// The decoded built-in packs, built on the first call.
const std::vector<Pack>& built_in();

// A copy of the first scene preset, pack by pack, whose id equals `id` ignoring case; none otherwise.
std::optional<ScenePreset> scene(std::string_view id);
// Copies of every scene preset, pack by pack, each pack's in table order.
std::vector<ScenePreset> scenes();
// Copies of every caption and title style, in the same order.
std::vector<TitlePreset> titles();

// Whether a user's text names a template: trimmed of white space and line breaks, it equals the
// template's id, its full id ("{pack}/{id}", or the id alone without a pack) or its display name,
// ignoring case.
bool names_template(std::string_view query, std::string_view id, std::string_view name,
                    const std::optional<std::string>& pack);

}  // namespace packs

}  // namespace corvelin
