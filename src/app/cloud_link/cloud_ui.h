#pragma once
// The export sheet's cloud-link part: the upload of an export to a private link, the words of its steps as
// the top bar shows them, whether the Cloud Link destination is chosen, and the slot through which a
// background task hands over a link that is ready to copy. Until cloud links are part of the application
// there is never a job.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/cloud_link/link_words.h"

namespace corvelin::app::cloud_link {

// Filled by a background task, emptied by the editor's poll; one lock at a time, held only to move the text.
struct CopySlot {
  std::mutex lock;
  std::optional<std::string> text;
};

struct LinkJob {};

struct CloudUi {
  std::optional<LinkJob> job;
  std::vector<std::string> trail;  // the job's step words, each once as it changes
  std::string last_step_key;
  bool open = false;  // the Cloud Link destination is chosen
  std::shared_ptr<CopySlot> copy_slot = std::make_shared<CopySlot>();
  std::optional<std::string> last_copied;
};

// Follows the job's step: its word into the trail and its key; whether the step key changed.
bool follow_job(CloudUi& cloud);
// Copies the link to the clipboard and keeps it as the last copied.
void copy(CloudUi& cloud, std::string link);
// Reloads the list of the person's links when signed in and no reload runs.
void refresh(CloudUi& cloud);
// Quitting: pauses a running job, waiting at most 10 s.
void quit(CloudUi& cloud);

}  // namespace corvelin::app::cloud_link
