/*
 * Saves, renames and removes user templates, each a folder holding graphic.json, composition.html
 * and an optional poster.png. A save makes the root, picks an unused folder name, fills a
 * temporary folder and publishes it under that name. A rename rewrites graphic.json alone, and a
 * removal moves the whole folder to the trash. Each of these drops the folder from the load cache
 * only after the disk has changed. Drawing a poster is a separate step: a save takes a finished
 * picture file and never calls the renderer itself.
 */
#include "api/ops/graphics/template_writer.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "api/kits/kit_edit_files.h"
#include "api/kits/kits.h"
#include "api/ops/graphics/template_cache.h"
#include "api/ops/graphics/template_library.h"
#include "core/composition/composition_variables.h"
#include "core/files/atomic_write.h"
#include "core/files/package_modes.h"
#include "core/files/write_whole_file.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/graphic_templates/template_save.h"
#include "core/json/writer.h"
#include "core/model/graphic_content.h"
#include "core/text/unicode_text.h"
#include "media/graphics_cache/web_view_graphic.h"

namespace corvelin {

namespace fs = std::filesystem;
using graphic_templates::GraphicTemplate;

namespace {

// Names compare as the lookup compares them: trimmed, ignoring case.
std::string name_key(std::string_view name) { return to_lower(trim_whitespace_and_newlines(name)); }

ServiceError io_failure(const std::error_code& error) { return ServiceError::from(error); }

// Must be called straight after the failing system call, before anything else can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

// symlink_status looks at the entry itself, so a link whose target is gone still counts as
// existing and its name isn't handed out.
bool exists_at_all(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

namespace templates {

// The answer is only a snapshot, since nothing is reserved: with "intro" and "intro-2" on disk it
// returns "intro-3", and another writer may still take that name before the caller uses it.
std::string free_slug(const fs::path& folder, std::string_view name) {
  const std::string slug = graphic_templates::slug(name);
  if (!exists_at_all(folder / slug)) return slug;
  for (int n = 2;; ++n) {
    std::string candidate = fmt::format("{}-{}", slug, n);
    if (!exists_at_all(folder / candidate)) return candidate;
  }
}

Result<void, ServiceError> write_files(const fs::path& folder, const GraphicTemplate& saved,
                                       const std::optional<fs::path>& poster) {
  std::error_code error;
  make_package_folders(folder, error);
  if (error) return unexpected(io_failure(error));
  // The caller's template is const and may name an older poster, so the copy's poster image is set
  // in both cases: to the file written below, or to nothing.
  GraphicTemplate copy = saved;
  copy.poster.image = poster ? std::optional<std::string>("poster.png") : std::nullopt;
  if (auto written = write_whole_file(folder / "graphic.json", to_pretty(copy.file_json())); !written)
    return unexpected(io_failure(written.error()));
  if (auto written = write_whole_file(folder / "composition.html", copy.composition); !written)
    return unexpected(io_failure(written.error()));
  if (poster) {
    // Without an overwrite option copy_file fails when poster.png already exists, so a template
    // with a poster needs a folder that doesn't hold one yet.
    fs::copy_file(*poster, folder / "poster.png", error);
    if (error) return unexpected(io_failure(error));
  }
  return {};
}

Result<void, std::string> draw_poster(const GraphicTemplate& saved, const kit_style::KitStyle* style,
                                      const fs::path& output) {
  if (!graphics_cache::available()) {
    return unexpected(std::string(
        "this process has no built-in renderer (the app draws posters); the Library draws it when it's shown"));
  }
  GraphicContent graphic;
  graphic.template_name = "hyperframes";
  graphic.props = saved.props;
  const std::string variables = to_compact(composition::variables_json(graphic));
  std::random_device random;
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  // Process id and random number keep simultaneous drawings apart: process 4321 drawing 255 gives
  // a name ending in "4321-000000ff". Only the path is built here; the folder is neither made nor
  // removed in this function.
  const fs::path scratch = (error ? fs::path("/tmp") : temporary) /
                           fmt::format("nimbrello-template-poster-{}-{:08x}", ::getpid(), std::uint32_t{random()});
  return graphics_cache::poster_png(saved.composition, variables, style, 480, 270, saved.poster.at, scratch, output);
}

Result<ScratchFolder, ServiceError> ScratchFolder::make() {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  std::string pattern = ((error ? fs::path("/tmp") : temporary) / "nimbrello-template-XXXXXX").native();
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
  // and afterwards it holds the real path that the holder takes over.
  if (::mkdtemp(pattern.data()) == nullptr) return unexpected(io_failure(last_error()));
  return ScratchFolder(fs::path(pattern));
}

ScratchFolder::~ScratchFolder() {
  // A moved-from holder has an empty path, so the folder is removed once, by the holder that owns
  // it last.
  if (!path_.empty()) remove_quietly(path_);
}

}  // namespace templates

// Built-in names are checked before the exception applies, so a template being renamed can't take
// a built-in's name either. Folders that fail to load are passed over and block no name.
bool TemplateLibrary::name_taken(std::string_view name, const std::optional<std::string>& except) const {
  const std::string wanted = name_key(name);
  for (const GraphicTemplate& built_in : packs::graphics())
    if (name_key(built_in.name) == wanted) return true;
  for (const std::string& slug : templates::template_slugs(root)) {
    if (except && slug == *except) continue;
    auto loaded = templates::load(root / slug, "my", slug);
    if (loaded && name_key((*loaded)->name) == wanted) return true;
  }
  return false;
}

Result<std::string, ServiceError> TemplateLibrary::write(const GraphicTemplate& saved,
                                                         const std::optional<fs::path>& poster) const {
  std::error_code error;
  make_package_folders(root, error);
  if (error) return unexpected(io_failure(error));
  // Only folder names are kept apart here, not template names: a second template saved as "Intro"
  // gets another slug but keeps its name.
  const std::string slug = templates::free_slug(root, saved.name);
  const fs::path target = root / slug;
  // Never over a folder another writer published under the same slug meanwhile (a plain rename would
  // replace an empty one).
  NoReplacePublish publish(target);
  TRY(templates::write_files(publish.temporary(), saved, poster));
  if (auto published = publish.publish(); !published) return unexpected(io_failure(published.error()));
  templates::forget(target);
  return slug;
}

Result<std::string, ServiceError> TemplateLibrary::rename(std::string_view slug, std::string_view name) const {
  if (!templates::is_plain_part(slug))
    return unexpected(kits::not_found(fmt::format("There's no template my/{}.", slug)));
  const fs::path folder = root / std::string(slug);
  const GraphicTemplate* current = TRY(templates::load(folder, "my", slug));
  auto checked = graphic_templates::check_name(name);
  if (!checked) return unexpected(kits::bad(std::move(checked).error()));
  // The template's own slug is left out of the clash test, otherwise changing just the case of its
  // name would clash with itself.
  const std::optional<std::string> self(slug);
  const std::string given =
      graphic_templates::free_name(*checked, [&](std::string_view candidate) { return name_taken(candidate, self); });
  // Loading gives a pointer to a const template, so the new name goes into a copy. The folder
  // keeps its slug, which means references by slug still work after the name changes.
  GraphicTemplate renamed = *current;
  renamed.name = given;
  // Replaced whole, so a reader sees the old settings or the new ones; a failed write leaves no temporary.
  if (auto written = write_atomically(to_pretty(renamed.file_json()), folder / "graphic.json"); !written)
    return unexpected(io_failure(written.error()));
  templates::forget(folder);
  return given;
}

Result<fs::path, ServiceError> TemplateLibrary::remove(std::string_view slug) const {
  const fs::path folder = root / std::string(slug);
  std::error_code error;
  // The slug test comes first, so a slug it turns down is never looked up on disk. A folder
  // without a regular graphic.json is reported as not found and left where it is.
  if (!templates::is_plain_part(slug) || !fs::is_regular_file(folder / "graphic.json", error))
    return unexpected(kits::not_found(fmt::format("There's no template my/{}.", slug)));
  fs::path trashed = TRY(kits::move_to_trash(folder));
  templates::forget(folder);
  return trashed;
}

}  // namespace corvelin
