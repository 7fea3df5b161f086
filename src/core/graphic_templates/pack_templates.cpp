/*
 * Builds the templates of the built-in packs once and finds them by name. The first call of
 * graphics() sends every pack through build_graphics and pack_graphics and keeps the list;
 * graphic() searches that same list and returns a pointer into it, so callers neither own nor free
 * the result.
 */
#include "core/graphic_templates/pack_templates.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>

namespace corvelin::packs {

namespace {

Result<std::vector<graphic_templates::GraphicTemplate>, std::string> pack_graphics(const Pack& pack) {
  std::vector<graphic_templates::GraphicTemplate> out;
  out.reserve(pack.template_sources.size());
  for (const PackTemplateSource& source : pack.template_sources) {
    std::optional<std::vector<unsigned char>> poster;
    // Empty poster bytes mean no poster, so poster_image is left unset instead of holding an empty
    // image.
    if (!source.poster.empty()) poster.emplace(source.poster.begin(), source.poster.end());
    graphic_templates::GraphicTemplate built = TRY(graphic_templates::GraphicTemplate::from_files(
        source.id, source.settings, source.composition, pack.base_style, pack.runtime_script, std::move(poster)));
    // from_files sets no pack; without this, full_id() would give the bare id.
    built.pack = pack.manifest.id;
    out.push_back(std::move(built));
  }
  return out;
}

}  // namespace

std::vector<graphic_templates::GraphicTemplate> build_graphics(std::span<const Pack> packs) {
  std::vector<graphic_templates::GraphicTemplate> out;
  for (const Pack& pack : packs) {
    Result<std::vector<graphic_templates::GraphicTemplate>, std::string> built = pack_graphics(pack);
    if (built) {
      std::move(built->begin(), built->end(), std::back_inserter(out));
    } else {
      // Without this line a damaged template would take its pack's graphics away with no trace of why.
      fmt::print(stderr, "The graphic templates of the built-in content pack {} were left out: {}\n", pack.manifest.id,
                 built.error());
    }
  }
  return out;
}

const std::vector<graphic_templates::GraphicTemplate>& graphics() {
  // The language runs this initialiser once, even when several threads arrive together; the others
  // wait for it.
  static const std::vector<graphic_templates::GraphicTemplate> all = build_graphics(built_in());
  return all;
}

const graphic_templates::GraphicTemplate* graphic(std::string_view id) {
  for (const graphic_templates::GraphicTemplate& t : graphics())
    if (names_template(id, t.id, t.name, t.pack)) return &t;
  return nullptr;
}

}  // namespace corvelin::packs
