#pragma once
// The one door through which an open project changes. A batch of edit commands is filled in (measured
// loudness, word ranges), applied to a working copy through the edit dispatcher, validated, and only
// then made live with the revision one higher; the step goes onto the undo stack, into the crash
// journal, and out to the observers.
//
// Projects are held as immutable shared snapshots: the live project, both sides of every undo entry,
// the projects of change events and of `snapshot()` are the same objects, never copies, and none of
// them ever changes once made. A step makes exactly one new project (the batch's working copy).
//
// Threads: the coordinator has no lock. Its owner keeps it behind one mutex and holds that mutex
// around every call. Providers run on the calling thread inside `apply` and must not call back into the
// coordinator (debug builds stop such a call at once); nor may observers.
//
// Journal and observers: a step's line is on the disk when its call returns, and the observers have
// heard of it, on the calling thread inside the call. Unless the owner took that over with
// `defer_journal_sync`: then the step's line is written but not flushed and its change event waits in the
// coordinator's ChangeAnnouncer; the owner calls its `settle` after releasing the mutex and before it
// acknowledges the step. One flush then serves the steps of every thread that waited meanwhile, and the
// observers, outside the owner's mutex, hear of no step before its line is on the disk.
//
// Idempotency: a batch whose key is already in `results` gets the stored result back, even when its
// commands or expected revision differ from the first one's; the stored results are kept for the
// coordinator's lifetime, without limit.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/commands/edit_batch.h"
#include "core/coordinator/change_announcer.h"
#include "core/coordinator/change_event.h"
#include "core/editing/edit_dispatcher.h"
#include "core/editing/edit_error.h"
#include "core/model/loudness.h"
#include "core/model/project.h"
#include "core/model/text_content.h"
#include "core/project_store/project_journal.h"
#include "core/result.h"
#include "core/validation/project_validator.h"
#include "core/validation/validation_issue.h"

namespace corvelin {

// What a commit, an undo or a redo gives back.
struct CommitResult {
  std::string label;
  std::string author;
  std::vector<std::string> created_ids;  // in the order the commands made them
  std::vector<std::string> warnings;
  std::int64_t revision = 0;  // the revision the step produced

  friend bool operator==(const CommitResult&, const CommitResult&) = default;
};

// One undoable step: the projects on both sides of it.
struct UndoEntry {
  std::string label;
  std::string author;
  std::shared_ptr<const Project> before;
  std::shared_ptr<const Project> after;
};

// A step that undo or redo would take, for menu titles.
struct Step {
  std::string label;
  std::string author;

  friend bool operator==(const Step&, const Step&) = default;
};

// The steps undo and redo would take now.
struct NextSteps {
  std::optional<Step> undo;
  std::optional<Step> redo;
};

// The live project and its revision.
struct ProjectSnapshot {
  std::shared_ptr<const Project> project;
  std::int64_t revision = 0;
};

class ProjectCoordinator {
 public:
  // The measured loudness of the project's media, by media id.
  using LoudnessProvider = std::function<std::map<std::string, MeasuredSound>(const Project&)>;
  // The words of the project's transcripts placed at their timeline times, in timeline order.
  using WordsProvider = std::function<std::vector<TimedWord>(const Project&)>;
  using Observer = ChangeAnnouncer::Observer;

  // At most this many undo entries are kept; a commit beyond it drops the oldest.
  static constexpr std::size_t undo_limit = 500;
  // How far back (in revisions) the record of background media revisions reaches.
  static constexpr std::int64_t background_window = 500;
  // The author and label of the batches by which background media discovery changes the project.
  static constexpr std::string_view background_author = "system";
  static constexpr std::string_view background_label = "Found new media";

  // A coordinator of `project` at `revision`, with empty stacks, no observers, no providers and no
  // preset seed, committing through the edit operations (editing::apply) or through `dispatcher`.
  ProjectCoordinator(Project project, std::int64_t revision, std::optional<ProjectJournal> journal = std::nullopt);
  ProjectCoordinator(Project project, std::int64_t revision, std::optional<ProjectJournal> journal,
                     EditDispatcher dispatcher);

  ProjectCoordinator(const ProjectCoordinator&) = delete;
  ProjectCoordinator& operator=(const ProjectCoordinator&) = delete;

  // Commits a batch: fill, replay a known idempotency key, check the expected revision, apply every
  // command to one working copy, validate, make it live, record the undo step, answer, journal, tell
  // the observers. A refusal changes nothing but a used preset seed. At the largest revision every
  // commit is refused (and undo and redo do nothing): revisions never repeat.
  Result<CommitResult, EditError> apply(EditBatch batch);
  // Takes the newest undo step back; none when there is nothing to undo.
  std::optional<CommitResult> undo();
  // Puts the newest undone step back; none when there is nothing to redo.
  std::optional<CommitResult> redo();
  // Makes `project` live as a step of its own that cannot be undone: both stacks are emptied. The
  // event is labelled `label` or "Reload" and authored `author` or "system".
  void reload(Project project, std::optional<std::string> label = std::nullopt,
              std::optional<std::string> author = std::nullopt);

  // The live project and its revision. Readers work on this and never on the live project itself.
  ProjectSnapshot snapshot() const;
  std::int64_t revision() const;
  NextSteps next_steps() const;
  // The undo stack's steps, newest first, at most `limit`.
  std::vector<Step> history(std::size_t limit) const;
  // The undo stack's entries, newest first, at most `limit`.
  std::vector<UndoEntry> undo_steps(std::size_t limit) const;
  // Whether a batch based on revision `expected` may still be applied at revision `now`: when they are
  // equal, or when every revision after `expected` up to `now` came from background media discovery.
  bool is_current(std::int64_t expected, std::int64_t now) const;
  // The revisions made by background media discovery that are still remembered.
  const std::set<std::int64_t>& background_revisions() const;

  // Registers an observer of every change; ids count up from 0 and are never reused.
  std::uint64_t observe(Observer observer);
  // Unregisters and destroys the observer; an unknown id does nothing.
  void remove_observer(std::uint64_t id);

  // The batch with every word range that its commands leave to be found from spoken words filled in,
  // from one call of the words provider; unchanged without a provider or without such a command.
  EditBatch finding_words(EditBatch batch) const;

  // Sets, replaces or (with an empty function) removes a provider.
  void set_loudness_provider(LoudnessProvider provider);
  void set_words_provider(WordsProvider provider);
  // The seed the identifiers of the next commit that passes its revision check are drawn from; that
  // commit clears it.
  void set_next_seed(std::optional<std::uint64_t> seed);
  std::optional<std::uint64_t> next_seed() const;

  // From now on the steps leave their journal lines unflushed and their change events held: the owner
  // calls `settle` of the answered announcer after releasing its mutex, before it acknowledges a step.
  std::shared_ptr<ChangeAnnouncer> defer_journal_sync();

  // Pushes an undo entry and drops the oldest beyond `undo_limit`.
  void push_undo(UndoEntry entry);

 private:
  // Marks the coordinator busy for the length of one public call. A call that arrives meanwhile can only
  // come from a provider or an observer; debug builds stop there.
  class CallGuard {
   public:
    explicit CallGuard(const ProjectCoordinator& coordinator);
    ~CallGuard();
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

   private:
    bool& busy_;
  };

  EditBatch filling_words_unguarded(EditBatch batch) const;
  void push_undo_unguarded(UndoEntry entry);
  bool current(std::int64_t expected, std::int64_t now) const;
  // Gives every `normalizeSpeech` command without measurements the loudness provider's map, from one
  // call; unchanged without a provider or without such a command.
  EditBatch filling_loudness(EditBatch batch) const;
  // The live project's validation issues, computed once for each live project.
  const std::vector<ValidationIssue>& live_issues();
  void record_background_revision(std::int64_t revision);
  // The step's journal line (none: no journal) and its event: flushed and told now, or held for the owner.
  void announce(std::optional<ProjectJournal::LineNumber> line, ChangeEvent event);

  std::optional<std::uint64_t> next_seed_;
  std::shared_ptr<const Project> project_;
  std::deque<UndoEntry> undo_stack_;   // oldest first
  std::vector<UndoEntry> redo_stack_;  // oldest first
  std::optional<ProjectJournal> journal_;
  bool owner_syncs_journal_ = false;
  std::int64_t revision_ = 0;
  std::map<std::string, CommitResult> results_;
  std::set<std::int64_t> background_revisions_;
  std::shared_ptr<ChangeAnnouncer> announcer_;
  LoudnessProvider loudness_provider_;
  WordsProvider words_provider_;
  EditDispatcher dispatcher_;

  // Validation findings of `issues_of_`, which is the live project when the cache is current. The next
  // revision's validation takes over the findings of the tracks it shares with that project.
  std::shared_ptr<const Project> issues_of_;
  project_validator::Findings findings_;

  // Set while a public operation runs; a second call meanwhile is a caller's fault.
  mutable bool busy_ = false;
};

}  // namespace corvelin
