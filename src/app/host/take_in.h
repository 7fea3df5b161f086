#pragma once
// Bringing finished recordings into the open twin. The earlier product and the recording room write takes
// into the package; the twin learns of them here, as one "Add Recording" edit by "system" committed through
// the session's coordinator like any other change, so it lands in the journal, the undo history, the review
// log and the event stream.
//
// The coordinator's mutex is held only for the snapshot and for the apply, never across the intake, which
// reads files and probes media. The batch carries the snapshot's revision, so an edit another writer landed
// meanwhile makes the apply fail rather than be overwritten; the intake then runs once more from a fresh
// snapshot, and when it is beaten again the recordings wait for the next call.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace corvelin {
class ProjectSession;
struct EditBatch;
}  // namespace corvelin

namespace corvelin::format {
class SVMediaProbing;
}  // namespace corvelin::format

namespace corvelin::app {

// What an intake brought in.
struct Intake {
  std::vector<std::int64_t> segments;  // the new segments that got media: one a take brought in
  std::vector<std::int64_t> playing;   // the new segments placed on the timeline, in order

  std::size_t takes() const { return segments.size(); }

  friend bool operator==(const Intake&, const Intake&) = default;
};

struct BroughtIn {
  std::shared_ptr<const EditBatch> batch;  // as committed
  Intake intake;
};

// None when nothing was new, or when other edits beat the intake twice; the failure's text when the
// package can't be read, the intake fails or the coordinator refuses the batch. Nothing in the project
// changes on failure.
Result<std::optional<BroughtIn>, std::string> take_in(const std::filesystem::path& package, ProjectSession& session,
                                                      const format::SVMediaProbing& probe);

}  // namespace corvelin::app
