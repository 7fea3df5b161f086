/*
 * Ties the Cloud Link interface to its one optional job: queries take a fresh view, follow_job
 * records progress, and closing the project or quitting stops the job in different ways.
 */
#include "app/cloud_link/cloud_ui.h"

#include <cstdio>
#include <utility>

#include <fmt/format.h>

namespace corvelin::app::cloud_link {

namespace {

constexpr double kQuitWait = 10;

void say(const std::string& line) { std::fprintf(stderr, "corvelin-app: cloud link: %s\n", line.c_str()); }

}  // namespace

std::string_view LinkListState::word() const {
  if (is<Loading>()) return "load";
  if (is<Failed>()) return "fail";
  return "idle";
}

std::optional<job::View> CloudUi::job_view() const {
  if (!job) return std::nullopt;
  return job->view();
}

bool CloudUi::job_running() const {
  const std::optional<job::View> view = job_view();
  return view && view->step.running();
}

// True only when the step's key changed. The trail is updated separately, so two keys sharing a
// word add one entry.
bool CloudUi::follow_job() {
  const std::optional<job::View> view = job_view();
  if (!view) return false;
  std::string word = trail_word(view->step);
  if (trail.empty() || trail.back() != word) trail.push_back(std::move(word));
  std::string key = view->step.key();
  if (key == last_step) return false;
  last_step = std::move(key);
  return true;
}

void CloudUi::project_closed() {
  open = false;
  confirm.reset();
  const std::optional<job::View> view = job_view();
  // Only a render is cancelled here; a job at another step carries on.
  if (view && view->step.is<job::Step::Rendering>()) {
    say("the project closed mid-render: stopping it");
    job->cancel();
  }
}

void CloudUi::quit() {
  if (!job) return;
  const job::Step step = job->view().step;
  if (step.running()) say(fmt::format("quitting mid-way ({}): pausing", step.key()));
  job->stop_for_quit(kQuitWait);
}

job::OnReady CloudUi::hand_off() const {
  // Captures the slot rather than this; the lock guards its text, and a later link replaces an
  // earlier one.
  return [slot = handoff](const std::string& link) {
    std::lock_guard hold(slot->lock);
    slot->text = link;
  };
}

}  // namespace corvelin::app::cloud_link
