/*
 * Commits edits to one live project and keeps the steps that can be undone or redone. The project
 * is an immutable snapshot behind a shared pointer: a commit builds and validates a changed copy,
 * then swaps the pointer, so a refused batch leaves the live project as it was. Undo, redo and
 * reload swap in a whole snapshot instead. Each of these steps raises the revision, is written to
 * the journal if there is one, and goes to the announcer last. There is no lock here, so the owner
 * must keep calls from overlapping; a CallGuard marks a call in progress, and helpers that run
 * inside one take none.
 */
#include "core/coordinator/project_coordinator.h"

#include <cassert>
#include <iterator>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/dispatch/apply_on_copy.h"
#include "core/dispatch/dispatch.h"
#include "core/ids/random.h"
#include "core/numeric/saturating.h"
#include "core/validation/project_validator.h"

namespace corvelin {

namespace {

// Journal recovery replays the entries above the saved revision, so revisions must keep rising: at the
// largest one the project takes no further step.
constexpr std::int64_t kLastRevision = std::numeric_limits<std::int64_t>::max();

EditError revisions_used_up() {
  return EditError::invalid("The project has reached its highest revision number and cannot take further changes.");
}

}  // namespace

// Const methods take the guard too, so a provider or observer can't even read the revision from
// inside a call. The check exists only in builds with assertions. Code already under a guard must
// use the unguarded helpers, or it trips this assert itself.
ProjectCoordinator::CallGuard::CallGuard(const ProjectCoordinator& coordinator) : busy_(coordinator.busy_) {
  assert(!busy_ && "a provider or observer called back into the project coordinator");
  busy_ = true;
}

ProjectCoordinator::CallGuard::~CallGuard() { busy_ = false; }

ProjectCoordinator::ProjectCoordinator(Project project, std::int64_t revision, std::optional<ProjectJournal> journal)
    : ProjectCoordinator(std::move(project), revision, std::move(journal), &editing::apply) {}

// The announcer is given a copy of journal_, not the moved-from parameter. Members initialise in
// declaration order, so journal_ must stay declared before announcer_.
ProjectCoordinator::ProjectCoordinator(Project project, std::int64_t revision, std::optional<ProjectJournal> journal,
                                       EditDispatcher dispatcher)
    : project_(std::make_shared<const Project>(std::move(project))),
      journal_(std::move(journal)),
      revision_(revision),
      announcer_(std::make_shared<ChangeAnnouncer>(journal_)),
      dispatcher_(std::move(dispatcher)) {}

Result<CommitResult, EditError> ProjectCoordinator::apply(EditBatch batch) {
  CallGuard guard(*this);

  // Filled in first, so the batch that later goes to the journal carries the measured values and
  // word ranges themselves. Both read the project as it stands before the step.
  batch = filling_loudness(std::move(batch));
  batch = filling_words_unguarded(std::move(batch));

  // Looked up before the revision check, because a retry still names the revision it was first
  // sent with. A batch sent at 7 that made 8 would otherwise be refused as out of date when
  // repeated. Only successes are stored, so a failed batch runs afresh under the same key.
  if (batch.idempotencyKey) {
    if (auto stored = results_.find(*batch.idempotencyKey); stored != results_.end()) return stored->second;
  }

  // An older revision is accepted when only background steps came since: expecting 7 at revision 9
  // passes if 8 and 9 were both background steps. A batch that changes media gets no such leeway
  // and needs the exact revision.
  if (batch.expectedRevision && *batch.expectedRevision != revision_) {
    const std::int64_t expected = *batch.expectedRevision;
    if (batch.changes_media() || !current(expected, revision_)) {
      return unexpected(EditError::changed(expected, revision_));
    }
  }

  if (revision_ == kLastRevision) return unexpected(revisions_used_up());

  // A preset seed serves one batch. It is taken only after the checks above, so a batch refused
  // there leaves it in place, while one whose commands fail has used it up. The seed is journalled
  // with the batch.
  const std::uint64_t seed = next_seed_ ? *std::exchange(next_seed_, std::nullopt) : random_u64();
  auto applied = apply_on_copy(*project_, batch.commands, EditContext::seeded(seed), dispatcher_);
  if (!applied) {
    EditFailure& failure = applied.error();
    if (batch.commands.size() == 1) return unexpected(std::move(failure.error));
    return unexpected(EditError::invalid(
        fmt::format("command {} of {}: {}", failure.index + 1, batch.commands.size(), failure.error.to_string())));
  }

  auto after = std::make_shared<const Project>(std::move(applied->project));
  // Kept in a local until the step is accepted: findings_ must always describe the project in
  // issues_of_, and a refused step may not disturb that pair.
  project_validator::Findings found = project_validator::validate_findings(*after, issues_of_.get(), &findings_);
  const std::vector<ValidationIssue>& issues = found.issues;
  // Any error in the result refuses the batch, even one the project already had, for instance
  // after a reload, which does not validate. Only the first is reported.
  for (const auto& issue : issues) {
    if (issue.severity == Severity::error) return unexpected(EditError::invalid(issue.message));
  }

  std::vector<std::string> warnings = std::move(applied->context.notes);
  // Must run before project_ is swapped, since live_issues() describes the live project and here
  // that has to be the one before the step. It may replace findings_, which is harmless to issues,
  // a reference into found.
  for (auto& warning : project_validator::new_warnings(issues, live_issues())) warnings.push_back(std::move(warning));

  // The step takes effect from here on; nothing below refuses it.
  std::shared_ptr<const Project> before = std::exchange(project_, after);
  revision_ = saturating_add(revision_, 1);
  issues_of_ = after;
  findings_ = std::move(found);

  if (batch.author == background_author && batch.label == background_label) record_background_revision(revision_);
  push_undo_unguarded(UndoEntry{batch.label, batch.author, before, after});
  // The undone steps led on from a project that is no longer the live one, so their snapshots
  // would discard this step.
  redo_stack_.clear();

  CommitResult result{batch.label, batch.author, std::move(applied->context.created_ids), std::move(warnings),
                      revision_};
  if (batch.idempotencyKey) results_.insert_or_assign(*batch.idempotencyKey, result);

  std::optional<ProjectJournal::LineNumber> line;
  if (journal_) line = journal_->append(batch, revision_, seed);
  // The label and author are moved out only now, after the undo entry, the result and the journal
  // line have used them.
  announce(line, ChangeEvent{std::move(before), std::move(after), std::move(batch.label), std::move(batch.author),
                             revision_, ChangeKind::edit});
  return result;
}

// Restores the snapshot from before the step, but as a new revision: undoing the step that made
// revision 5 gives the content of revision 4 as revision 6. The journal gets the whole project, as
// there are no commands to replay.
std::optional<CommitResult> ProjectCoordinator::undo() {
  CallGuard guard(*this);
  if (undo_stack_.empty() || revision_ == kLastRevision) return std::nullopt;
  UndoEntry entry = std::move(undo_stack_.back());
  undo_stack_.pop_back();

  std::shared_ptr<const Project> was = std::exchange(project_, entry.before);
  revision_ = saturating_add(revision_, 1);
  std::optional<ProjectJournal::LineNumber> line;
  if (journal_) line = journal_->append_snapshot(*project_, revision_, fmt::format("undo {}", entry.label));

  ChangeEvent event{std::move(was), project_, entry.label, entry.author, revision_, ChangeKind::undo};
  CommitResult result{fmt::format("Undo {}", entry.label), entry.author, {}, {}, revision_};
  redo_stack_.push_back(std::move(entry));
  announce(line, std::move(event));
  return result;
}

// Puts the stored result back without running the commands again, so created ids and seeded
// choices stay as they were. Older entries remain on the redo stack, so several undos can be
// redone in turn.
std::optional<CommitResult> ProjectCoordinator::redo() {
  CallGuard guard(*this);
  if (redo_stack_.empty() || revision_ == kLastRevision) return std::nullopt;
  UndoEntry entry = std::move(redo_stack_.back());
  redo_stack_.pop_back();

  std::shared_ptr<const Project> was = std::exchange(project_, entry.after);
  revision_ = saturating_add(revision_, 1);
  std::optional<ProjectJournal::LineNumber> line;
  if (journal_) line = journal_->append_snapshot(*project_, revision_, fmt::format("redo {}", entry.label));

  ChangeEvent event{std::move(was), project_, entry.label, entry.author, revision_, ChangeKind::redo};
  CommitResult result{fmt::format("Redo {}", entry.label), entry.author, {}, {}, revision_};
  undo_stack_.push_back(std::move(entry));
  announce(line, std::move(event));
  return result;
}

void ProjectCoordinator::reload(Project project, std::optional<std::string> label, std::optional<std::string> author) {
  CallGuard guard(*this);
  std::shared_ptr<const Project> was = std::exchange(project_, std::make_shared<const Project>(std::move(project)));
  revision_ = saturating_add(revision_, 1);
  // The entries hold snapshots of the replaced project; undoing to one would throw the reloaded
  // project away.
  undo_stack_.clear();
  redo_stack_.clear();
  std::optional<ProjectJournal::LineNumber> line;
  if (journal_) line = journal_->append_snapshot(*project_, revision_, "reload");
  announce(line, ChangeEvent{std::move(was), project_, label ? std::move(*label) : std::string("Reload"),
                             author ? std::move(*author) : std::string("system"), revision_, ChangeKind::reload});
}

std::shared_ptr<ChangeAnnouncer> ProjectCoordinator::defer_journal_sync() {
  CallGuard guard(*this);
  owner_syncs_journal_ = true;
  return announcer_;
}

void ProjectCoordinator::announce(std::optional<ProjectJournal::LineNumber> line, ChangeEvent event) {
  if (owner_syncs_journal_) {
    // A missing line means there is no journal. settle() then releases whatever is waiting, so the
    // 0 holds nothing back.
    announcer_->hold(std::move(event), line.value_or(0));
    return;
  }
  if (line) journal_->sync_through(*line);
  announcer_->announce(event);
}

// Shares the project without copying it. Later steps replace the pointer, never the project behind
// it, so the snapshot stays as it was taken.
ProjectSnapshot ProjectCoordinator::snapshot() const {
  CallGuard guard(*this);
  return ProjectSnapshot{project_, revision_};
}

std::int64_t ProjectCoordinator::revision() const {
  CallGuard guard(*this);
  return revision_;
}

NextSteps ProjectCoordinator::next_steps() const {
  CallGuard guard(*this);
  NextSteps steps;
  if (!undo_stack_.empty()) steps.undo = Step{undo_stack_.back().label, undo_stack_.back().author};
  if (!redo_stack_.empty()) steps.redo = Step{redo_stack_.back().label, redo_stack_.back().author};
  return steps;
}

std::vector<Step> ProjectCoordinator::history(std::size_t limit) const {
  CallGuard guard(*this);
  std::vector<Step> steps;
  for (auto entry = undo_stack_.rbegin(); entry != undo_stack_.rend() && steps.size() < limit; ++entry) {
    steps.push_back(Step{entry->label, entry->author});
  }
  return steps;
}

// Newest first, like history(), but with the project snapshots, which stay alive as long as the
// caller keeps the entries.
std::vector<UndoEntry> ProjectCoordinator::undo_steps(std::size_t limit) const {
  CallGuard guard(*this);
  std::vector<UndoEntry> entries;
  for (auto entry = undo_stack_.rbegin(); entry != undo_stack_.rend() && entries.size() < limit; ++entry) {
    entries.push_back(*entry);
  }
  return entries;
}

bool ProjectCoordinator::is_current(std::int64_t expected, std::int64_t now) const {
  CallGuard guard(*this);
  return current(expected, now);
}

bool ProjectCoordinator::current(std::int64_t expected, std::int64_t now) const {
  if (expected > now) return false;
  if (expected == now) return true;
  // Every revision in (expected, now] must be a background one. The set holds distinct revisions, so
  // that is the case exactly when it holds as many in that stretch as the stretch is long; counting
  // keeps a far-off `expected` from costing a walk over the whole stretch.
  const std::uint64_t wanted = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(expected);
  if (wanted > background_revisions_.size()) return false;
  // With background revisions 8, 9 and 12, expecting 7 at revision 9 wants two and finds 8 and 9,
  // so it is current. At revision 10 it wants three and finds two, so it is not. Revisions already
  // trimmed from the set count as ordinary ones.
  const auto first = background_revisions_.upper_bound(expected);
  const auto last = background_revisions_.upper_bound(now);
  return static_cast<std::uint64_t>(std::distance(first, last)) == wanted;
}

// A reference to the live set, not a copy: later commits change it, and the guard ends when this
// returns.
const std::set<std::int64_t>& ProjectCoordinator::background_revisions() const {
  CallGuard guard(*this);
  return background_revisions_;
}

std::uint64_t ProjectCoordinator::observe(Observer observer) {
  CallGuard guard(*this);
  return announcer_->observe(std::move(observer));
}

void ProjectCoordinator::remove_observer(std::uint64_t id) {
  CallGuard guard(*this);
  announcer_->remove_observer(id);
}

void ProjectCoordinator::set_loudness_provider(LoudnessProvider provider) {
  CallGuard guard(*this);
  loudness_provider_ = std::move(provider);
}

void ProjectCoordinator::set_words_provider(WordsProvider provider) {
  CallGuard guard(*this);
  words_provider_ = std::move(provider);
}

void ProjectCoordinator::set_next_seed(std::optional<std::uint64_t> seed) {
  CallGuard guard(*this);
  next_seed_ = seed;
}

std::optional<std::uint64_t> ProjectCoordinator::next_seed() const {
  CallGuard guard(*this);
  return next_seed_;
}

// Adds an undo entry without making a step: the live project, the revision, the redo stack and the
// journal are untouched.
void ProjectCoordinator::push_undo(UndoEntry entry) {
  CallGuard guard(*this);
  push_undo_unguarded(std::move(entry));
}

void ProjectCoordinator::push_undo_unguarded(UndoEntry entry) {
  undo_stack_.push_back(std::move(entry));
  while (undo_stack_.size() > undo_limit) undo_stack_.pop_front();
}

// Undo, redo and reload swap the project without validating it, so the findings are brought up to
// date here on demand. Comparing pointers is enough because a snapshot never changes.
const std::vector<ValidationIssue>& ProjectCoordinator::live_issues() {
  if (issues_of_ != project_) {
    // issues_of_ is updated after this call, which needs the old project and its findings
    // together.
    findings_ = project_validator::validate_findings(*project_, issues_of_.get(), &findings_);
    issues_of_ = project_;
  }
  return findings_.issues;
}

void ProjectCoordinator::record_background_revision(std::int64_t revision) {
  background_revisions_.insert(revision);
  if (background_revisions_.size() > static_cast<std::size_t>(background_window)) {
    // Keeps the revisions in (revision - window, revision]. With a window of 3, adding 10 to {1,
    // 2, 3} drops all three old ones, while adding 4 drops only 1. The saturating subtraction
    // keeps the bound from wrapping.
    const auto keep_from = background_revisions_.upper_bound(saturating_sub(revision, background_window));
    background_revisions_.erase(background_revisions_.begin(), keep_from);
  }
}

}  // namespace corvelin
