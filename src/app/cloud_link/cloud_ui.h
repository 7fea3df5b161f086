#pragma once
// The Cloud Link pane's state, one per editor: the one link job, the stopped uploads and kept masters offered
// again, the account's links and their reload and deletions, what was copied last, the pane's message line,
// and the slot through which a finished job hands over its link for the editor's poll. Nothing of it is
// stored; checkpoints and kept masters live in their own folders.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/cloud_link/client.h"
#include "app/cloud_link/kept.h"
#include "app/cloud_link/link_job.h"
#include "app/cloud_link/link_words.h"
#include "app/cloud_link/upload.h"

namespace corvelin::app::cloud_link {

// Filled by a job's thread, emptied by the editor's poll; one lock at a time, held only to move the text.
struct CopySlot {
  std::mutex lock;
  std::optional<std::string> text;
};

struct LinkListState {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Loading {
    friend bool operator==(const Loading&, const Loading&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  std::variant<Idle, Loading, Failed> value;

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  // "idle", "load" or "fail".
  std::string_view word() const;
  friend bool operator==(const LinkListState&, const LinkListState&) = default;
};

struct CloudUi {
  std::optional<job::LinkJob> job;
  std::vector<upload::Checkpoint> interrupted;  // stopped uploads, without the job's own
  std::vector<kept::Kept> kept;                 // kept masters, without the job's own
  std::vector<std::string> trail;               // the job's trail words, each once as it changes
  std::string last_step;                        // the key of the step the poll saw last
  std::optional<std::string> copied;
  std::optional<std::string> note;
  std::vector<LinkItem> links;
  LinkListState list;
  std::optional<std::string> confirm;  // the link whose delete confirmation shows
  std::set<std::string> deleting;
  bool open = false;  // the pane shows in the export sheet
  std::shared_ptr<CopySlot> handoff = std::make_shared<CopySlot>();

  // The poll's part: the job's trail word and step key; whether the key changed.
  bool follow_job();
  // The job's view when there is a job.
  std::optional<job::View> job_view() const;
  // A job in Rendering to Processing.
  bool job_running() const;
  // The project closes: the pane closes, a confirmation goes, a render of the job stops (an upload carries on).
  void project_closed();
  // Quitting: a running job is asked to pause (a render to cancel) and given up to 10 s to end.
  void quit();
  // The callback a job leaves its finished link through.
  job::OnReady hand_off() const;
};

}  // namespace corvelin::app::cloud_link
