/*
 * Turns embedded asset files into decoded packs and answers lookups over them. The folder table
 * names the files, built_in_sources gathers their texts, build decodes each source through
 * Pack::from_source, and built_in keeps the result for the life of the program. The lookups scene,
 * scenes and titles go through built_in, so the first of them to run triggers the decoding. A
 * failing text carries its place up in the error's path, which build prints when it drops the
 * pack.
 */
#include "core/kit/packs.h"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

#include "core/json/obj.h"
#include "core/kit/kit_assets.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// The layout of one pack's folder among the assets, in table order. The folder holds manifest.json,
// captions/{id}.json, scenes/{id}.json, base.css, runtime.js and templates/{id}/ with graphic.json,
// composition.html and poster.png.
struct PackFolder {
  std::string_view folder;
  std::vector<std::string_view> captions;
  std::vector<std::string_view> scenes;
  std::vector<std::string_view> templates;
};

// The order of the ids here is the order in which presets and templates are listed later, so
// moving an entry changes what callers see.
std::vector<PackFolder> pack_folders() {
  return {{
      "scrivala",
      {"sv-backdrop", "sv-classic", "sv-highlight", "sv-mono"},
      {"clean", "studio", "bubble", "cinematic", "minimal", "spotlight"},
      {"callout", "chapter-card", "checklist", "highlight", "lower-third", "quote", "stat"},
  }};
}

// A missing text reads as empty, which fails to parse: a file left out of the assets drops its pack in
// the same way as a damaged one.
std::string_view asset_text(std::string_view folder, std::string_view file) {
  const std::optional<EmbeddedFile> found = kit_asset(fmt::format("{}/{}", folder, file));
  return found ? found->text() : std::string_view();
}

std::span<const unsigned char> asset_bytes(std::string_view folder, std::string_view file) {
  const std::optional<EmbeddedFile> found = kit_asset(fmt::format("{}/{}", folder, file));
  return found ? found->bytes : std::span<const unsigned char>();
}

// The returned function holds only a view of the step, so the step's text must live until the
// error has passed through it.
auto under(std::string_view step) {
  return [step](DecodeError e) { return std::move(e).at(step); };
}

// As Pack::from_texts, with the list's name and the failing text's place in the error's path.
template <JsonReadable T>
Result<std::vector<T>, DecodeError> decode_each(std::span<const std::string_view> texts, std::string_view list) {
  std::vector<T> out;
  out.reserve(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Kept in a named variable because under only views it. The index is added to the path first
    // and the list's name second, which puts the name in front: a third scene without its "scene"
    // key reports scenes.[2].scene.
    const std::string index = DecodeError::index_step(i);
    out.push_back(TRY(decode_text<T>(texts[i]).transform_error(under(index)).transform_error(under(list))));
  }
  return out;
}

}  // namespace

Result<PackManifest, DecodeError> JsonCodec<PackManifest>::read(const Json& j) {
  Obj o = TRY(Obj::of(j));
  PackManifest m;
  m.id = TRY(o.req<std::string>("id"));
  m.name = TRY(o.req<std::string>("name"));
  m.version = TRY(o.req<std::int64_t>("version"));
  m.licence = TRY(o.opt<std::string>("licence"));
  m.summary = TRY(o.opt<std::string>("summary"));
  return m;
}

Result<Pack, DecodeError> Pack::from_source(const PackSource& source) {
  Pack pack;
  pack.manifest = TRY(decode_text<PackManifest>(source.manifest).transform_error(under("manifest")));
  pack.titles = TRY(decode_each<TitlePreset>(source.captions, "captions"));
  pack.scenes = TRY(decode_each<ScenePreset>(source.scenes, "scenes"));
  // Stamped after decoding, so the manifest's id replaces any pack name that a preset's own text
  // gives.
  for (TitlePreset& title : pack.titles) title.pack = pack.manifest.id;
  for (ScenePreset& scene : pack.scenes) scene.pack = pack.manifest.id;
  // These are views carried over without a look at their contents: a damaged template does not
  // fail the pack here, and the texts must outlive it.
  pack.template_sources = source.templates;
  pack.base_style = source.base_style;
  pack.runtime_script = source.runtime_script;
  return pack;
}

namespace packs {

std::vector<PackSource> built_in_sources() {
  std::vector<PackSource> sources;
  for (const PackFolder& folder : pack_folders()) {
    const std::string_view f = folder.folder;
    PackSource source;
    source.manifest = asset_text(f, "manifest.json");
    for (std::string_view id : folder.captions)
      source.captions.push_back(asset_text(f, fmt::format("captions/{}.json", id)));
    for (std::string_view id : folder.scenes) source.scenes.push_back(asset_text(f, fmt::format("scenes/{}.json", id)));
    source.base_style = asset_text(f, "base.css");
    source.runtime_script = asset_text(f, "runtime.js");
    for (std::string_view id : folder.templates) {
      const std::string dir = fmt::format("templates/{}/", id);
      // The id views a string literal in the folder table, so it stays valid after the table
      // itself is destroyed at the end of the loop.
      source.templates.push_back(PackTemplateSource{id, asset_text(f, dir + "graphic.json"),
                                                    asset_text(f, dir + "composition.html"),
                                                    asset_bytes(f, dir + "poster.png")});
    }
    sources.push_back(std::move(source));
  }
  return sources;
}

std::vector<Pack> build(std::span<const PackSource> sources) {
  std::vector<Pack> packs;
  for (const PackSource& source : sources) {
    Result<Pack, DecodeError> pack = Pack::from_source(source);
    if (pack) {
      packs.push_back(std::move(*pack));
    } else {
      // Without this line a damaged pack would vanish from every list with no trace of why.
      fmt::print(stderr, "A built-in content pack was left out: {}\n", pack.error().to_string());
    }
  }
  return packs;
}

const std::vector<Pack>& built_in() {
  // A local static is initialised once even when several threads arrive together. The sources may
  // go away after build, because the packs keep views of the embedded texts and not of the list.
  static const std::vector<Pack> packs = [] {
    const std::vector<PackSource> sources = built_in_sources();
    return build(sources);
  }();
  return packs;
}

std::optional<ScenePreset> scene(std::string_view id) {
  for (const Pack& pack : built_in())
    for (const ScenePreset& preset : pack.scenes)
      if (case_insensitive_eq(preset.id, id)) return preset;
  return std::nullopt;
}

std::vector<ScenePreset> scenes() {
  std::vector<ScenePreset> out;
  for (const Pack& pack : built_in()) out.insert(out.end(), pack.scenes.begin(), pack.scenes.end());
  return out;
}

std::vector<TitlePreset> titles() {
  std::vector<TitlePreset> out;
  for (const Pack& pack : built_in()) out.insert(out.end(), pack.titles.begin(), pack.titles.end());
  return out;
}

bool names_template(std::string_view query, std::string_view id, std::string_view name,
                    const std::optional<std::string>& pack) {
  // With pack "scrivala" and id "lower-third", the query " Scrivala/Lower-Third " is trimmed and
  // then matches the full id. Inner spaces are kept, so they must match the display name exactly.
  const std::string_view wanted = trim_whitespace_and_newlines(query);
  const std::string full_id = pack ? fmt::format("{}/{}", *pack, id) : std::string(id);
  return case_insensitive_eq(id, wanted) || case_insensitive_eq(full_id, wanted) || case_insensitive_eq(name, wanted);
}

}  // namespace packs

}  // namespace corvelin
