/*
 * Checks the exact wording of the import refusals, the way SVError passes on what it carries, and
 * the fields of a system batch. The refusal texts are compared as whole strings, so a change of
 * wording in the error code has to be made here too. Errors whose wording belongs to other types
 * are mostly compared with those types' own output instead.
 */
#include "format/sv/sv_errors.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/commands/edit_batch.h"
#include "format/sv/sv_system_batch.h"

namespace corvelin::format {
namespace {

// Numbers the edits from 1 and gives each the revision 10 + i, so edits(7) runs from "Cut 1" at
// revision 11 to "Cut 7" at revision 17.
std::vector<SVTwinForeignEdit> edits(int count) {
  std::vector<SVTwinForeignEdit> out;
  for (int i = 1; i <= count; ++i) out.push_back({"Cut " + std::to_string(i), "user", 10 + i});
  return out;
}

TEST(SVImportError, Texts) {
  struct Case {
    SVImportError error;
    std::string text;
  };
  // One edit covers the singular, seven the cut after five names, and zero with the baked look the
  // extra sentence, with an empty list between the brackets.
  const Case cases[] = {
      {{SVImportError::EditsSinceImport{edits(1), false}},
       "The twin has 1 edit since the last import (revision 11 \"Cut 1\" by user). Importing again would replace "
       "them. Export or review them first, or import with --replace, which keeps the old twin in "
       "engine/.state/replaced/."},
      {{SVImportError::EditsSinceImport{edits(7), false}},
       "The twin has 7 edits since the last import (revision 11 \"Cut 1\" by user; revision 12 \"Cut 2\" by user; "
       "revision 13 \"Cut 3\" by user; revision 14 \"Cut 4\" by user; revision 15 \"Cut 5\" by user and 2 more). "
       "Importing again would replace them. Export or review them first, or import with --replace, which keeps the "
       "old twin in engine/.state/replaced/."},
      {{SVImportError::EditsSinceImport{edits(0), true}},
       "The twin has 0 edits since the last import (). Importing again would replace them. This twin was made by "
       "an older importer that baked Scrivala's look into the clips' keyframes, so its layouts and zooms can't be "
       "edited as layouts; importing again makes them the look model (layout regions, zooms, the default layout). "
       "Export or review them first, or import with --replace, which keeps the old twin in "
       "engine/.state/replaced/."},
      {{SVImportError::MissingFile{"rec/camera.mov"}},
       "rec/camera.mov is in the recording's manifest but isn't in the package."},
      {{SVImportError::Backdrop{"the picture is missing"}}, "The backdrop: the picture is missing."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.error_description(), c.text);
    // Goes through the SVError formatter, so the same text must survive both the wrapping and fmt.
    EXPECT_EQ(fmt::format("{}", SVError{c.error}), c.text);
  }
}

TEST(SVError, ShowsTheTextOfWhatItCarries) {
  const SVError package{SVPackageReadError{SVPackageReadError::NotAPackage{"/x/Demo"}}};
  EXPECT_EQ(package.error_description(), "/x/Demo isn't a Scrivala project (a .scrivala package).");
  const EditError edit = EditError::invalid("no");
  EXPECT_EQ(SVError{edit}.error_description(), edit.to_string());
  const PrompterProjectLayoutPathError path{PrompterProjectLayoutPathError::EmptyPath{}};
  EXPECT_EQ(fmt::format("{}", SVError{path}), path.error_description());
  EXPECT_EQ(SVError{SVError::Media{"The movie has no video."}}.error_description(), "The movie has no video.");
  // The system words this message and it differs between platforms, so the checks below compare
  // with missing.message() and not with a literal.
  const std::error_code missing = std::make_error_code(std::errc::no_such_file_or_directory);
  EXPECT_EQ(SVError::from(missing), (SVError{SVError::Io{missing.message()}}));
  EXPECT_EQ(SVError::from(IoError::from(missing)).error_description(), missing.message());
}

TEST(SVSystemBatch, IsAuthoredBySystem) {
  // An empty command list still gives a batch with its label and author; the expected revision and
  // the idempotency key stay unset.
  const EditBatch batch = system_batch("Add Recording", {});
  EXPECT_EQ(batch.label, "Add Recording");
  EXPECT_EQ(batch.author, "system");
  EXPECT_TRUE(batch.commands.empty());
  EXPECT_FALSE(batch.expectedRevision);
  EXPECT_FALSE(batch.idempotencyKey);
}

}  // namespace
}  // namespace corvelin::format
