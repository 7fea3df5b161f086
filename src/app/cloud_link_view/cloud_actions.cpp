#include "app/cloud_link_view/cloud_actions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/account/account_session.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "ui/core/app.h"
#include "ui/text_input/clipboard.h"

namespace corvelin::app::editor {

namespace {

using Weak = ui::WeakEntity<Editor>;
namespace cl = cloud_link;

void say(const std::string& line) { std::fprintf(stderr, "corvelin-app: cloud link: %s\n", line.c_str()); }

std::optional<std::string> token_of(const Editor& e) {
  if (!e.account.session) return std::nullopt;
  return e.account.session->cloud_link_token();
}

std::shared_ptr<ui::Clipboard>& clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

ui::Clipboard& clipboard() {
  std::shared_ptr<ui::Clipboard>& slot = clipboard_slot();
  if (!slot) slot = ui::make_system_clipboard();
  return *slot;
}

bool export_unfinished(const OpenProject& open) {
  const exporting::QueueView view = open.export_state.view();
  return std::any_of(view.jobs.begin(), view.jobs.end(),
                     [](const exporting::QueuedJob& job) { return !job.phase.finished(); });
}

template <class T, class Same>
void remove_where(std::vector<T>& items, Same same) {
  items.erase(std::remove_if(items.begin(), items.end(), same), items.end());
}

ui::Task<void> refresh_task(Weak weak, ui::App& app, std::string token) {
  auto listed = app.background().spawn([token] { return cl::CloudClient::standard().list(token); }, ui::Priority::low);
  Result<std::vector<cl::LinkItem>, cl::CloudError> answer = co_await std::move(listed);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    cl::CloudUi& cloud = e.export_sheet.ui.cloud;
    if (answer) {
      say(fmt::format("{} links", answer->size()));
      cloud.links = std::move(*answer);
      cloud.list = cl::LinkListState{cl::LinkListState::Idle{}};
    } else {
      say(fmt::format("the list didn't load: {}", answer.error().message()));
      cloud.list = cl::LinkListState{cl::LinkListState::Failed{answer.error().message()}};
    }
    cx.notify();
  });
}

ui::Task<void> delete_task(Weak weak, ui::App& app, std::string token, std::string id) {
  auto removed =
      app.background().spawn([token, id] { return cl::CloudClient::standard().remove(token, id); }, ui::Priority::low);
  Result<void, cl::CloudError> answer = co_await std::move(removed);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    cl::CloudUi& cloud = e.export_sheet.ui.cloud;
    cloud.deleting.erase(id);
    if (answer || answer.error().is<cl::CloudError::Gone>()) {
      say("deleted (the link stops; the cloud purges the video)");
      remove_where(cloud.links, [&](const cl::LinkItem& item) { return item.id == id; });
    } else {
      say(fmt::format("delete refused: {}", answer.error().message()));
      cloud.note = answer.error().message();
    }
    cx.notify();
  });
}

}  // namespace

void set_cloud_clipboard(std::shared_ptr<ui::Clipboard> clipboard) { clipboard_slot() = std::move(clipboard); }

void Editor::cloud_create(ui::Context<Editor>& cx) {
  cl::CloudUi& cloud = export_sheet.ui.cloud;
  if (cloud.job_running()) return;
  const std::optional<std::string> token = token_of(*this);
  if (!token) {
    cloud.note = "Sign in to make a link.";
    cx.notify();
    return;
  }
  OpenProject* open = state.open_project();
  if (!open || !open->host || !open->snapshot) return;
  if (export_unfinished(*open)) {
    cloud.note = "Wait for the export to finish, then make the link.";
    cx.notify();
    return;
  }
  const Project& project = *open->snapshot;
  std::string title(trim_whitespace_and_newlines(project.name));
  if (title.empty()) title = open->package_name;
  say(fmt::format("making a link of {}", open->package_name));
  remove_where(cloud.kept, [&](const cl::kept::Kept& k) { return k.project_id == project.id; });
  cloud.trail.clear();
  cloud.last_step.clear();
  cl::job::NewLink link;
  link.options = export_sheet.ui.sheet.options;
  link.title = title;
  link.project_id = project.id;
  link.project_title = title;
  link.uhd = true;
  cloud.job =
      cl::job::LinkJob::start(cl::job::Env::standard(*token), open->host->service(), std::move(link), cloud.hand_off());
  cloud.note.reset();
  cloud.copied.reset();
  cx.notify();
}

void Editor::cloud_resume(std::optional<cl::upload::Checkpoint> checkpoint, ui::Context<Editor>& cx) {
  cl::CloudUi& cloud = export_sheet.ui.cloud;
  const std::optional<std::string> token = token_of(*this);
  if (!token) {
    cloud.note = "Sign in to resume the upload.";
    cx.notify();
    return;
  }
  const cl::CloudClient client = cl::CloudClient::standard();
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
      cx.notify();
      return;
    }
  }
  remove_where(cloud.interrupted,
               [&](const cl::upload::Checkpoint& c) { return c.upload_id == checkpoint->upload_id; });
  cloud.job = cl::job::LinkJob::resume(cl::job::Env::standard(*token), std::move(*checkpoint), cloud.hand_off(),
                                       [](const cl::upload::Checkpoint&) {});
  cloud.note.reset();
  cx.notify();
}

void Editor::cloud_try_again(std::optional<cl::kept::Kept> kept, ui::Context<Editor>& cx) {
  if (!kept) {
    cloud_create(cx);
    return;
  }
  OpenProject* open = state.open_project();
  if (!open || !open->snapshot) return;
  const bool same = kept->project_id == open->snapshot->id ||
                    (open->host && kept->project_path == project_folder::path_string(open->host->package()));
  if (same) {
    cloud_create(cx);
    return;
  }
  export_sheet.ui.cloud.note = fmt::format("Open {} to try again: the kept video was made from it.", kept->title);
  cx.notify();
}

void Editor::cloud_discard(const cl::upload::Checkpoint& checkpoint, ui::Context<Editor>& cx) {
  const std::optional<std::string> token = token_of(*this);
  remove_where(export_sheet.ui.cloud.interrupted,
               [&](const cl::upload::Checkpoint& c) { return c.upload_id == checkpoint.upload_id; });
  (void)cx.app().background().spawn(
      [token, upload_id = checkpoint.upload_id, file = checkpoint.file] {
        if (token) (void)cl::CloudClient::standard().abort(*token, upload_id);
        cl::upload::Store(cl::cloud_link_view::store()).remove(upload_id);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        say("an interrupted upload discarded");
      },
      ui::Priority::low);
  cx.notify();
}

void Editor::cloud_discard_kept(const cl::kept::Kept& kept, ui::Context<Editor>& cx) {
  cl::CloudUi& cloud = export_sheet.ui.cloud;
  remove_where(cloud.kept, [&](const cl::kept::Kept& k) { return k.id == kept.id; });
  if (const std::optional<cl::job::View> view = cloud.job_view(); view && view->kept && view->kept->id == kept.id) {
    cloud.job.reset();
  }
  cl::kept::remove(cl::cloud_link_view::masters(), kept);
  say("a kept video discarded");
  cx.notify();
}

void Editor::cloud_refresh(ui::Context<Editor>& cx) {
  std::optional<std::string> token = token_of(*this);
  if (!token) return;
  cl::CloudUi& cloud = export_sheet.ui.cloud;
  if (cloud.list.is<cl::LinkListState::Loading>()) return;
  cloud.list = cl::LinkListState{cl::LinkListState::Loading{}};
  cx.spawn([token = std::move(*token)](Weak weak, ui::App& app) mutable {
      return refresh_task(std::move(weak), app, std::move(token));
    }).detach();
  cx.notify();
}

void Editor::cloud_delete(std::string token, std::string id, ui::Context<Editor>& cx) {
  cx.spawn([token = std::move(token), id = std::move(id)](Weak weak, ui::App& app) mutable {
      return delete_task(std::move(weak), app, std::move(token), std::move(id));
    }).detach();
}

void Editor::cloud_copy(std::string link, ui::Context<Editor>& cx) {
  clipboard().set_text(link);
  export_sheet.ui.cloud.copied = std::move(link);
  cx.notify();
}

void cloud_pause(Editor& e, ui::Context<Editor>& cx) {
  cl::CloudUi& cloud = e.export_sheet.ui.cloud;
  if (const std::optional<cl::job::View> view = cloud.job_view();
      view && (view->step.is<cl::job::Step::Preparing>() || view->step.is<cl::job::Step::Uploading>())) {
    cloud.job->pause();
  }
  cx.notify();
}

void cloud_cancel(Editor& e, ui::Context<Editor>& cx) {
  if (e.export_sheet.ui.cloud.job) e.export_sheet.ui.cloud.job->cancel();
  cx.notify();
}

void cloud_discard_paused(Editor& e, ui::Context<Editor>& cx) {
  cl::CloudUi& cloud = e.export_sheet.ui.cloud;
  if (!cloud.job) {
    cx.notify();
    return;
  }
  const std::optional<std::string> upload_id = cloud.job->view().upload_id;
  if (upload_id) {
    const cl::CloudClient client = cl::CloudClient::standard();
    for (const cl::upload::Checkpoint& stored :
         cl::upload::Store(cl::cloud_link_view::store()).load_all(client.base())) {
      if (stored.upload_id == *upload_id) {
        e.cloud_discard(stored, cx);
        break;
      }
    }
  }
  cloud.job.reset();
  cx.notify();
}

}  // namespace corvelin::app::editor
