/*
 * Holds the state behind the New project sheet and makes the project it asks for. `open_on` fills
 * the sheet from a kit library, and the texts and the voice offer are worked out from that list
 * each time they are asked for. `create` runs in a fixed order: build the package and its twin in
 * a hidden staging folder, move it into the library under its final name, then apply the kit
 * there. Each failing step removes what the call has made so far and returns a sentence for the
 * user.
 */
#include "app/kit_editor/new_project.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "api/host/project_client.h"
#include "api/kits/kit_library.h"
#include "api/ops/kit_apply_ops.h"
#include "api/session/file_copier.h"
#include "core/files/atomic_write.h"
#include "core/files/project_folder.h"
#include "core/files/twin_layout.h"
#include "core/json/utf8.h"
#include "core/params/debug_text.h"
#include "core/project_store/project_file.h"
#include "format/package/prompter_project_factory.h"

namespace corvelin::app::library {

namespace fs = std::filesystem;

namespace {

// Wraps a plain errno value as a system error code, so that it is worded by the same `io_text` as
// the filesystem errors.
std::string errno_sentence(int error) { return io_text(std::error_code(error, std::system_category())); }

// Errors are dropped because this runs as cleanup, often after a failure whose own message should
// reach the user.
void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The package and its twin, made under a hidden folder of the library so that a half-made project is
// never listed; the package inside it.
Result<fs::path, std::string> make_package(const fs::path& staging, std::string_view title,
                                           std::string_view app_label) {
  auto draft = format::PrompterProjectFactory::create_draft(std::string(title), std::nullopt, staging, app_label,
                                                            format::TimeZone{}, Date::now(), format::Uuid::new_v4);
  if (!draft) return unexpected(draft.error().error_description());
  // Takes the title from the draft, not from the argument, so that the twin and the package agree
  // when a blank title became "Untitled Project".
  Project project = Project::standard(draft->metadata.title);
  // Only the file name is recorded, not the staging path; `create` keeps that name when it moves
  // the package, so the entry stays right.
  project.metadata["sv.package"] = utf8::lossy(draft->package.filename().native());
  project.metadata["sv.title"] = draft->metadata.title;
  project.metadata["sv.projectID"] = draft->metadata.id.text();
  project.metadata["sv.importer"] = "6";
  const fs::path twin = TwinLayout::project_url_in_package(draft->package);
  std::error_code error;
  fs::create_directories(twin.parent_path(), error);
  if (error) return unexpected(io_text(error));
  if (auto saved = ProjectFile::save(project, 0, twin); !saved) return unexpected(saved.error().message);
  return draft->package;
}

Result<void, std::string> apply_kit(const fs::path& package, const NewProjectKit& kit, bool voice) {
  KitApplyRequest request;
  request.kit = kit.id;
  request.author = "user";
  // The request takes the folder above the kits' root: for a library at Assets/kits this passes
  // Assets.
  request.library = project_folder::path_text(kit.library->root().parent_path());
  request.apply = true;
  request.newProject = voice;
  request.intro = true;
  const ProjectClient client(TwinLayout::project_url_in_package(package), "user");
  auto applied = client.run(ServiceOperation::kitApply, http::request_body(request), true);
  if (!applied) return unexpected(std::move(applied.error().message));
  return {};
}

}  // namespace

// Clears the choices of the last use but leaves `made` alone.
void NewProjectSheet::open_on(const KitLibrary* library) {
  open = true;
  title.clear();
  kit.reset();
  voice = true;
  error.reset();
  kits = library ? kit_editor::rows(*library, nullptr) : std::vector<kit_editor::KitRow>{};
  voice_kits.clear();
  if (!library) return;
  for (const auto& row : kits) {
    // No version is given, so this reads the kit's current one. A kit that can't be read stays in
    // the list, only without the voice offer.
    auto current = library->read(row.id, std::nullopt);
    // The setting is an optional inside an optional, so both the outer and the inner one must hold
    // a value before there is a chain to offer.
    if (current && current->settings.voiceChain && *current->settings.voiceChain) voice_kits.push_back(row.id);
  }
}

// Null both for no choice and for an id that is not in `kits`. The pointer goes into `kits`, so it
// must not be kept across an `open_on`.
const kit_editor::KitRow* NewProjectSheet::chosen() const {
  if (!kit) return nullptr;
  const auto it = std::find_if(kits.begin(), kits.end(), [&](const kit_editor::KitRow& row) { return row.id == *kit; });
  return it == kits.end() ? nullptr : &*it;
}

bool NewProjectSheet::offers_voice() const {
  return kit && std::find(voice_kits.begin(), voice_kits.end(), *kit) != voice_kits.end();
}

std::string NewProjectSheet::summary() const {
  const kit_editor::KitRow* row = chosen();
  if (!row) return "A plain project: the defaults, no kit.";
  // The voice chain is named only when the box is ticked and the kit has one; `voice` stays true
  // for kits without a chain.
  return fmt::format("On {} v{}: its look, captions, presets{}.", row->name, row->version,
                     voice && offers_voice() ? ", and its voice chain on the Mic track" : "");
}

std::string NewProjectSheet::describe() const {
  if (!open) return fmt::format("new-project closed made {}", made ? utf8::lossy(made->filename().native()) : "-");
  std::string names;
  for (const auto& row : kits) names += (names.empty() ? "" : ", ") + row.name;
  const kit_editor::KitRow* row = chosen();
  return fmt::format("new-project open title {} kit {} voice {} offers-voice {} kits [{}] error {}",
                     debug_quoted(title), row ? fmt::format("{} v{}", row->name, row->version) : "none", voice,
                     offers_voice(), names, debug_quoted(error.value_or("")));
}

std::string kit_card_id(std::string_view kit_id) {
  std::string id = "new-kit-";
  // Works byte by byte and replaces only spaces and colons, so UTF-8 letters pass through whole:
  // "my kit: v2/é" gives "new-kit-my_kit__v2/é".
  for (const char c : kit_id) id += c == ' ' || c == ':' ? '_' : c;
  return id;
}

std::uint32_t card_colour(std::string_view text, std::uint32_t fallback) {
  while (text.starts_with('#')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text has to be used up: "12345G" stops at the G and gives the fallback, as do a
  // minus sign and a number too big for 32 bits, such as "123456789". Short forms are not widened:
  // "fff" reads as 0x000FFF.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return value;
}

Result<fs::path, std::string> create(const fs::path& library_folder, std::string_view title,
                                     const std::optional<NewProjectKit>& kit, bool voice, std::string_view app_label) {
  std::error_code error;
  fs::create_directories(library_folder, error);
  if (error) return unexpected(io_text(error));
  // Staging sits in the library folder itself, so the finished package only has to be renamed into
  // place, not copied. `mkdtemp` needs the six X's at the end and writes the real name over them,
  // hence the mutable string.
  std::string pattern = (library_folder / ".new-project-XXXXXX").native();
  if (::mkdtemp(pattern.data()) == nullptr) return unexpected(errno_sentence(errno));
  const fs::path staging = pattern;
  auto made = make_package(staging, title, app_label);
  if (!made) {
    remove_quietly(staging);
    return unexpected(std::move(made).error());
  }
  const fs::path package = library_folder / made->filename();
  // Never replaces an existing entry: when the name is taken, the project already there stays as
  // it was and the user is told where it is.
  if (auto published = publish_without_replacing(*made, package); !published) {
    remove_quietly(staging);
    if (already_exists(published.error()))
      return unexpected(fmt::format("A recording already exists at {}.", project_folder::path_text(package)));
    return unexpected(errno_sentence(published.error().value()));
  }
  remove_quietly(staging);
  // The kit goes on at the package's own place: the kit records which projects use it by their paths.
  if (kit) {
    if (auto applied = apply_kit(package, *kit, voice); !applied) {
      // Safe to delete by this path, because publishing succeeded without replacing and so the
      // package is the one this call made.
      remove_quietly(package);
      return unexpected(std::move(applied).error());
    }
  }
  return package;
}

}  // namespace corvelin::app::library
