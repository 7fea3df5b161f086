/*
 * Creates, edits and deletes kits in the KitLibrary the caller passes in, keeping no state between
 * calls. Creating and editing share a path: a base version and a KitEdit become a KitDraft, the
 * changes are listed against the base, and the call then either returns early for a check-only run
 * or writes the draft. Deleting asks projects_on who still follows the kit before it moves the
 * folder. TRY hands a failure back at once, so the checks must stay ahead of the write or the
 * move.
 */
#include "api/kits/kit_manage.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "api/kits/kit_change_lines.h"
#include "api/kits/kit_description.h"
#include "api/kits/kit_edit_draft.h"
#include "api/kits/kit_edit_files.h"
#include "api/kits/kits.h"
#include "core/files/project_folder.h"
#include "core/text/unicode_text.h"

namespace corvelin {

// With no projects the text is a single line. One project reads "Launch keeps", two read "Launch,
// Teaser keep".
std::string KitDeleteResult::readable_text() const {
  std::string text = fmt::format("Moved kit {} ({}) to the Trash: {}.", name, kit, trash_path);
  if (!projects.empty()) {
    text += fmt::format("\n  {} keep{} drawing from their own copies of it.", fmt::join(projects, ", "),
                        projects.size() == 1 ? "s" : "");
  }
  return text;
}

namespace kits {

Result<KitEditResult, ServiceError> new_kit(const KitLibrary& library, std::string_view name,
                                            const std::optional<std::string>& from, const KitEdit& edit,
                                            bool check_only) {
  // Trimming comes before the checks, so "   " is refused as empty and "  Harbour Blue " is
  // checked and stored as "Harbour Blue".
  const std::string trimmed(trim_whitespace_and_newlines(name));
  if (trimmed.empty()) return unexpected(bad("Name the new kit (--name)."));
  TRY(library.check_name_free(trimmed, std::nullopt));
  std::optional<KitVersion> base;
  if (from) {
    const std::string id = TRY(library.find(*from));
    base = TRY(library.read(id, std::nullopt));
  }
  // The caller's edit is const, so a clone takes the trimmed name, replacing any name the edit
  // carried.
  KitEdit named = edit.clone();
  named.name = trimmed;
  KitDraft draft = TRY(draft_of(base ? &*base : nullptr, named));
  draft.made_from =
      base ? fmt::format("a copy of {} v{}", base->manifest.name, base->manifest.version) : std::string("the defaults");
  KitEditResult result;
  result.changes = changes(nullptr, draft);
  result.notes = draft.notes;
  result.version = 1;
  // Nothing has been written yet, so the id here is just the slug of the name. The written kit's
  // id comes from its manifest and can be longer.
  if (check_only) {
    result.kit = slug(trimmed);
    result.name = trimmed;
    result.check_only = true;
    return result;
  }
  const KitVersion written = TRY(library.write(draft, std::nullopt));
  result.kit = written.manifest.id;
  result.name = written.manifest.name;
  result.folder = project_folder::path_string(written.folder);
  return result;
}

Result<KitEditResult, ServiceError> edit_kit(const KitLibrary& library, std::string_view kit, const KitEdit& edit,
                                             bool check_only) {
  const std::string id = TRY(library.find(kit));
  const KitVersion current = TRY(library.read(id, std::nullopt));
  if (edit.is_empty()) {
    return unexpected(
        bad("Nothing to change: say what, like --token brand.accent=#2255DD, --font heading=Inter, "
            "--logo <file> or --caption-preset <id>."));
  }
  const KitDraft draft = TRY(draft_of(&current, edit));
  // A kit may keep its own name: "HARBOUR" for "Harbour" counts as the same name and skips the
  // check, which would be for other kits' names.
  if (edit.name && !same_name(*edit.name, current.manifest.name)) TRY(library.check_name_free(draft.name, id));

  KitEditResult result;
  result.kit = id;
  result.changes = changes(&current, draft);
  result.notes = draft.notes;
  const std::vector<KitUse> uses = library.uses(id);
  // The write adds version current + 1, so a project at or below the current version will be left
  // behind. Editing version 3 counts a project that is on 3.
  result.projects = std::count_if(uses.begin(), uses.end(),
                                  [&](const KitUse& use) { return use.version <= current.manifest.version; });
  if (check_only) {
    result.name = draft.name;
    result.version = current.manifest.version + 1;
    result.check_only = true;
    return result;
  }
  // Passing the id saves the draft as the next version of this kit, where new_kit passes nullopt
  // to start another one.
  const KitVersion written = TRY(library.write(draft, id));
  result.name = written.manifest.name;
  result.folder = project_folder::path_string(written.folder);
  result.version = written.manifest.version;
  return result;
}

std::vector<std::string> projects_on(const KitLibrary& library, std::string_view kit) {
  auto shown = show(library, kit, std::nullopt, std::nullopt);
  if (!shown) return {};
  std::vector<std::string> names;
  for (const KitProjectUse& use : shown->uses)
    if (use.pinned_version) names.push_back(use.project);
  return names;
}

Result<KitDeleteResult, ServiceError> delete_kit(const KitLibrary& library, std::string_view kit, bool force) {
  const std::string id = TRY(library.find(kit));
  const auto manifest = library.manifest(id);
  const std::string name = manifest ? manifest->name : id;
  // Collected before the move, because the kit can't be looked up in the library afterwards and
  // the result still has to name these projects.
  std::vector<std::string> projects = projects_on(library, id);
  if (!projects.empty() && !force) {
    return unexpected(ServiceError::create(
        ServiceErrorCode::invalid,
        fmt::format("{} {} on kit {}, so it isn't deleted. They'd keep drawing from their own copies; to delete it "
                    "anyway, add --force (force in MCP).",
                    fmt::join(projects, ", "), projects.size() == 1 ? "is" : "are", name)));
  }
  // The whole kit folder moves, with its versions. The returned path can end in another name when
  // the Trash already holds one like it.
  const std::filesystem::path moved = TRY(move_to_trash(library.kit_folder(id)));
  return KitDeleteResult{id, name, project_folder::path_string(moved), std::move(projects)};
}

}  // namespace kits
}  // namespace corvelin
