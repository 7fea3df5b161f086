/*
 * Carries out the Cloud Link pane's actions: making, resuming, pausing and dropping the job behind
 * a link, and listing, deleting and copying links. Each action works on the pane's CloudUi and
 * reaches the project, the token and the redraw through the host. List reads and deletes run in
 * the background at low priority, then a coroutine writes the answer into the pane through its
 * reach. A job's finished link arrives in a locked handoff slot, so poll has to be called
 * repeatedly: it empties the slot, copies the link, reloads the list and follows the job's steps.
 */
#include "app/cloud_link_view/cloud_actions.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/cloud_link_view/cloud_link_host.h"
#include "app/cloud_link_view/cloud_link_pane.h"
#include "app/controls/view_tasks.h"
#include "app/open_project/open_project.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::cloud_link_view {

namespace {

namespace cl = cloud_link;

void say(const std::string& line) { std::fprintf(stderr, "corvelin-app: cloud link: %s\n", line.c_str()); }

// One slot for the whole process, empty until the first copy fills it or set_cloud_clipboard gives
// one.
std::shared_ptr<ui::Clipboard>& clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

// Made at first use, so a clipboard set beforehand keeps the system's from being made. Setting
// null empties the slot again, and the next copy makes the system's.
ui::Clipboard& clipboard() {
  std::shared_ptr<ui::Clipboard>& slot = clipboard_slot();
  if (!slot) slot = ui::make_system_clipboard();
  return *slot;
}

// One unfinished job anywhere in the queue is enough; an empty queue gives false.
bool export_unfinished(const OpenProject& open) {
  const exporting::QueueView view = open.export_state.view();
  return std::any_of(view.jobs.begin(), view.jobs.end(),
                     [](const exporting::QueuedJob& job) { return !job.phase.finished(); });
}

// Drops every match, not just the first, and keeps the order of the rest; with no match the vector
// stays as it was.
template <class T, class Same>
void remove_where(std::vector<T>& items, Same same) {
  items.erase(std::remove_if(items.begin(), items.end(), same), items.end());
}

// The token is taken by value because the task outlives the refresh call that started it. Refresh
// has already set the list to Loading, and both branches here end that state.
ui::Task<void> refresh_task(CloudLinkReach reach, ui::App& app, std::string token) {
  auto listed = app.background().spawn([token] { return cl::CloudClient::standard().list(token); }, ui::Priority::low);
  Result<std::vector<cl::LinkItem>, cl::CloudError> answer = co_await std::move(listed);
  (void)reach.update([&](CloudLinkPane& v, CloudLinkHost& host) {
    cl::CloudUi& cloud = v.ui;
    if (answer) {
      say(fmt::format("{} links", answer->size()));
      cloud.links = std::move(*answer);
      cloud.list = cl::LinkListState{cl::LinkListState::Idle{}};
    } else {
      say(fmt::format("the list didn't load: {}", answer.error().message()));
      // The rows are left alone: a failed reload changes just the list's state, so the links read
      // earlier stay. Failed isn't Loading, so refresh accepts another try.
      cloud.list = cl::LinkListState{cl::LinkListState::Failed{answer.error().message()}};
    }
    host.notify();
  });
}

ui::Task<void> delete_task(CloudLinkReach reach, ui::App& app, std::string token, std::string id) {
  // The closure gets its own copies, since the id is needed again after the await to find the mark
  // and the row.
  auto removed =
      app.background().spawn([token, id] { return cl::CloudClient::standard().remove(token, id); }, ui::Priority::low);
  Result<void, cl::CloudError> answer = co_await std::move(removed);
  (void)reach.update([&](CloudLinkPane& v, CloudLinkHost& host) {
    cl::CloudUi& cloud = v.ui;
    // The mark goes whatever the answer was, or a refused delete would leave its row marked as
    // being deleted.
    cloud.deleting.erase(id);
    // A link the cloud no longer has counts as deleted, since the wanted end is reached. The row
    // is dropped here without reading the list again.
    if (answer || answer.error().is<cl::CloudError::Gone>()) {
      say("deleted (the link stops; the cloud purges the video)");
      remove_where(cloud.links, [&](const cl::LinkItem& item) { return item.id == id; });
    } else {
      say(fmt::format("delete refused: {}", answer.error().message()));
      cloud.note = answer.error().message();
    }
    host.notify();
  });
}

}  // namespace

void set_cloud_clipboard(std::shared_ptr<ui::Clipboard> clipboard) { clipboard_slot() = std::move(clipboard); }

void CloudLinkPane::create(CloudLinkHost& host) {
  cl::CloudUi& cloud = ui;
  // A second press while a job runs returns before anything is touched, so the running job, its
  // trail and the note stay.
  if (cloud.job_running()) return;
  const std::optional<std::string> token = host.cloud_link_token();
  if (!token) {
    cloud.note = "Sign in to make a link.";
    host.notify();
    return;
  }
  OpenProject* open = host.open_project();
  // Without an open project, its engine or its snapshot there is nothing to render, and create
  // returns without a note.
  if (!open || !open->host || !open->snapshot) return;
  if (export_unfinished(*open)) {
    cloud.note = "Wait for the export to finish, then make the link.";
    host.notify();
    return;
  }
  const Project& project = *open->snapshot;
  // A name of blanks trims to nothing, and the package's name is used instead; "  Talk " becomes
  // "Talk".
  std::string title(trim_whitespace_and_newlines(project.name));
  if (title.empty()) title = open->package_name;
  say(fmt::format("making a link of {}", open->package_name));
  // The new job takes the place of this project's kept videos in the pane's list. Just the list
  // changes on this line; no file is removed by it.
  remove_where(cloud.kept, [&](const cl::kept::Kept& k) { return k.project_id == project.id; });
  // Cleared before the start, so the trail tells the steps of the new job alone.
  cloud.trail.clear();
  cloud.last_step.clear();
  cl::job::NewLink link;
  link.options = host.export_options();
  link.title = title;
  link.project_id = project.id;
  link.project_title = title;
  link.uhd = true;
  cloud.job =
      cl::job::LinkJob::start(cl::job::Env::standard(*token), open->host->service(), std::move(link), cloud.hand_off());
  // Cleared once the job has started; the early returns above keep the note they set.
  cloud.note.reset();
  cloud.copied.reset();
  host.notify();
}

void CloudLinkPane::resume(std::optional<cl::upload::Checkpoint> checkpoint, CloudLinkHost& host) {
  cl::CloudUi& cloud = ui;
  const std::optional<std::string> token = host.cloud_link_token();
  if (!token) {
    cloud.note = "Sign in to resume the upload.";
    host.notify();
    return;
  }
  const cl::CloudClient client = cl::CloudClient::standard();
  // Without a checkpoint, the current job's upload id is looked up among those stored for this
  // client's base address. No job, no upload id or no match all end in the same note.
  if (!checkpoint) {
    const std::optional<cl::job::View> view = cloud.job_view();
    if (view && view->upload_id) {
      for (cl::upload::Checkpoint& stored : cl::upload::Store(cl::cloud_link_view::store()).load_all(client.base())) {
        if (stored.upload_id == *view->upload_id) {
          checkpoint = std::move(stored);
          break;
        }
      }
    }
    if (!checkpoint) {
      cloud.note = "There's no upload to resume on this computer.";
      host.notify();
      return;
    }
  }
  // This has to come before the checkpoint is moved into the job below, because the match reads
  // its upload id.
  remove_where(cloud.interrupted,
               [&](const cl::upload::Checkpoint& c) { return c.upload_id == checkpoint->upload_id; });
  cloud.job = cl::job::LinkJob::resume(cl::job::Env::standard(*token), std::move(*checkpoint), cloud.hand_off(),
                                       [](const cl::upload::Checkpoint&) {});
  cloud.note.reset();
  host.notify();
}

void CloudLinkPane::try_again(std::optional<cl::kept::Kept> kept, CloudLinkHost& host) {
  if (!kept) {
    create(host);
    return;
  }
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot) return;
  // Either the project's id or its package path is enough. The path can be compared just when the
  // engine is there, as the package is asked of it.
  const bool same = kept->project_id == open->snapshot->id ||
                    (open->host && kept->project_path == project_folder::path_string(open->host->package()));
  if (same) {
    create(host);
    return;
  }
  ui.note = fmt::format("Open {} to try again: the kept video was made from it.", kept->title);
  host.notify();
}

void CloudLinkPane::discard(const cl::upload::Checkpoint& checkpoint, CloudLinkHost& host) {
  const std::optional<std::string> token = host.cloud_link_token();
  // The row goes at once; the cloud and the disk are dealt with in the background, and their
  // outcome isn't reported to the pane.
  remove_where(ui.interrupted, [&](const cl::upload::Checkpoint& c) { return c.upload_id == checkpoint.upload_id; });
  (void)host.app().background().spawn(
      [token, upload_id = checkpoint.upload_id, file = checkpoint.file] {
        // Signed out, the cloud isn't asked, yet the checkpoint and the movie are still removed.
        // The abort's answer is ignored, so a refusal doesn't stop the local removal either.
        if (token) (void)cl::CloudClient::standard().abort(*token, upload_id);
        cl::upload::Store(cl::cloud_link_view::store()).remove(upload_id);
        std::error_code ignored;
        // With an error code passed in, a file that can't be removed doesn't throw.
        std::filesystem::remove(file, ignored);
        say("an interrupted upload discarded");
      },
      ui::Priority::low);
  host.notify();
}

void CloudLinkPane::discard_kept(const cl::kept::Kept& kept, CloudLinkHost& host) {
  cl::CloudUi& cloud = ui;
  remove_where(cloud.kept, [&](const cl::kept::Kept& k) { return k.id == kept.id; });
  // If the current job's view holds this same kept video, the job goes too, so the pane doesn't go
  // on offering it.
  if (const std::optional<cl::job::View> view = cloud.job_view(); view && view->kept && view->kept->id == kept.id) {
    cloud.job.reset();
  }
  cl::kept::remove(cl::cloud_link_view::masters(), kept);
  say("a kept video discarded");
  host.notify();
}

void CloudLinkPane::refresh(CloudLinkHost& host) {
  std::optional<std::string> token = host.cloud_link_token();
  if (!token) return;
  cl::CloudUi& cloud = ui;
  // Loading is the guard against overlapping reloads. It is set before the task is spawned, so a
  // second call right after the first already finds it and returns.
  if (cloud.list.is<cl::LinkListState::Loading>()) return;
  cloud.list = cl::LinkListState{cl::LinkListState::Loading{}};
  controls::spawn(host, [token = std::move(*token)](CloudLinkReach reach, ui::App& app) mutable {
    return refresh_task(std::move(reach), app, std::move(token));
  }).detach();
  host.notify();
}

void CloudLinkPane::delete_link(std::string token, std::string id, CloudLinkHost& host) {
  controls::spawn(host, [token = std::move(token), id = std::move(id)](CloudLinkReach reach, ui::App& app) mutable {
    return delete_task(std::move(reach), app, std::move(token), std::move(id));
  }).detach();
}

void CloudLinkPane::copy(std::string link, CloudLinkHost& host) {
  // The clipboard is written first, since the next line moves the text away. One field holds the
  // copied link, so copying another replaces the mark.
  clipboard().set_text(link);
  ui.copied = std::move(link);
  host.notify();
}

// Returns whether something changed that needs a redraw.
bool CloudLinkPane::poll(CloudLinkHost& host) {
  bool redraw = false;
  // The slot is locked once, only to move the text out.
  std::optional<std::string> link;
  {
    std::lock_guard hold(ui.handoff->lock);
    // The exchange leaves the slot empty, so one link isn't copied again at the next poll. The
    // lock ends with the block, before the copy and the reload.
    link = std::exchange(ui.handoff->text, std::nullopt);
  }
  if (link) {
    copy(std::move(*link), host);
    refresh(host);
    redraw = true;
  }
  if (ui.follow_job()) {
    // A job that stopped or ended changes the account's links (or may): read them again for the open pane.
    const std::optional<cl::job::View> view = ui.job_view();
    // If the link above already began a reload in this same poll, this call finds the list Loading
    // and does nothing.
    if (ui.open && view && !view->step.running()) refresh(host);
    redraw = true;
  }
  // Checked after the job, so a job that ends in the same poll as the pane goes out of view still
  // gets its reload.
  if (ui.open && !cl::visible_now()) {
    ui.open = false;
    redraw = true;
  }
  return redraw;
}

void cloud_pause(CloudLinkPane& v, CloudLinkHost& host) {
  cl::CloudUi& cloud = v.ui;
  // With no job the view is empty and the test fails, which is what makes the job's use below
  // valid. In other steps the press changes nothing.
  if (const std::optional<cl::job::View> view = cloud.job_view();
      view && (view->step.is<cl::job::Step::Preparing>() || view->step.is<cl::job::Step::Uploading>())) {
    cloud.job->pause();
  }
  host.notify();
}

void cloud_cancel(CloudLinkPane& v, CloudLinkHost& host) {
  // The job object stays in place, so its last step can still be read; cloud_discard_paused is the
  // one that drops it.
  if (v.ui.job) v.ui.job->cancel();
  host.notify();
}

void cloud_discard_paused(CloudLinkPane& v, CloudLinkHost& host) {
  cl::CloudUi& cloud = v.ui;
  if (!cloud.job) {
    host.notify();
    return;
  }
  // A job without an upload id has no stored upload to look for, and is just dropped.
  const std::optional<std::string> upload_id = cloud.job->view().upload_id;
  if (upload_id) {
    const cl::CloudClient client = cl::CloudClient::standard();
    for (const cl::upload::Checkpoint& stored :
         cl::upload::Store(cl::cloud_link_view::store()).load_all(client.base())) {
      if (stored.upload_id == *upload_id) {
        // discard removes the row, the checkpoint and the movie, and aborts the upload if signed
        // in.
        v.discard(stored, host);
        break;
      }
    }
  }
  cloud.job.reset();
  host.notify();
}

}  // namespace corvelin::app::cloud_link_view
