/*
 * Words the errors of imports and of other package operations as the text a user reads. SVError
 * passes a wrapped error on to that error's own description, so an import refusal reads the same
 * inside an SVError as alone, while Media and Io already carry finished messages. Only the refusal
 * over later edits is put together piece by piece, in a helper of its own.
 */
#include "format/sv/sv_errors.h"

#include <algorithm>
#include <iterator>

#include "core/overloaded.h"

namespace corvelin::format {

namespace {

// How many foreign edits the refusal names before it only counts the rest.
constexpr std::size_t kEditsNamed = 5;

std::string edits_since_import_text(const SVImportError::EditsSinceImport& e) {
  const std::size_t count = e.edits.size();
  std::string named;
  for (std::size_t i = 0; i < std::min(count, kEditsNamed); ++i) {
    const SVTwinForeignEdit& edit = e.edits[i];
    if (i > 0) named += "; ";
    fmt::format_to(std::back_inserter(named), "revision {} \"{}\" by {}", edit.revision, edit.label, edit.author);
  }
  // With 7 edits the loop names the first 5 and this adds " and 2 more"; with exactly 5 it stays
  // empty.
  const std::string more = count > kEditsNamed ? fmt::format(" and {} more", count - kEditsNamed) : std::string();
  const std::string_view baked =
      e.baked_look ? " This twin was made by an older importer that baked Scrivala's look into the clips' keyframes, "
                     "so its layouts and zooms can't be edited as layouts; importing again makes them the look model "
                     "(layout regions, zooms, the default layout)."
                   : "";
  // The optional sentence brings its own leading space, so its placeholder directly follows a full
  // stop and an empty one leaves no double space.
  return fmt::format(
      "The twin has {} edit{} since the last import ({}{}). Importing again would replace them.{} Export or review "
      "them first, or import with --replace, which keeps the old twin in engine/.state/replaced/.",
      count, count == 1 ? "" : "s", named, more, baked);
}

}  // namespace

std::string SVImportError::error_description() const {
  return std::visit(Overloaded{
                        [](const EditsSinceImport& e) { return edits_since_import_text(e); },
                        [](const MissingFile& e) {
                          return fmt::format("{} is in the recording's manifest but isn't in the package.", e.path);
                        },
                        [](const Backdrop& e) { return fmt::format("The backdrop: {}.", e.message); },
                    },
                    value);
}

std::string SVError::error_description() const {
  // There is no catch-all lambda, so an alternative added to the variant needs its own text here.
  return std::visit(Overloaded{
                        [](const SVImportError& e) { return e.error_description(); },
                        [](const SVPackageReadError& e) { return e.error_description(); },
                        [](const EditError& e) { return e.to_string(); },
                        [](const PrompterProjectLayoutPathError& e) { return e.error_description(); },
                        [](const Media& e) { return e.message; },
                        [](const Io& e) { return e.message; },
                    },
                    value);
}

}  // namespace corvelin::format
