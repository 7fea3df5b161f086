/*
 * Carries the account work from clicks and start-up to the session and back. The starters go
 * through run, which gives a coroutine a shared hold on the session but only a weak one on the
 * editor, so a request still out never keeps a closed editor alive. The coroutine awaits its
 * background job, then reaches the editor through the weak handle. account.poll_id links sign-in
 * and polling: sign_in_task sets it before it starts a poll, and poll_task clears it at the end.
 */
#include "app/editor/account/account_tasks.h"

#include <memory>
#include <utility>

#include <fmt/format.h>

#include "app/account/account_session.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/platform/shell.h"

namespace corvelin::app::editor {

namespace {

using Session = std::shared_ptr<account::AccountSession>;
using Weak = ui::WeakEntity<Editor>;

// The version the service is told at a sign-in.
constexpr std::string_view kAppVersion = "0.1.0";

// False once the editor is gone.
bool redraw(const Weak& weak) {
  return weak.update([](Editor&, ui::Context<Editor>& cx) { cx.notify(); }).has_value();
}

// Starts the task made by make(weak, app, session) while the editor has a session.
template <class Make>
void run(Editor& e, ui::Context<Editor>& cx, Make make) {
  // The task gets its own reference, so the session outlives the job even if the editor lets go of
  // it meanwhile.
  Session session = e.account.session;
  if (!session) return;
  // Weak handle and session move into the coroutine by value: its frame owns them across each
  // co_await, with nothing pointing back into this lambda's captures.
  cx.spawn([session = std::move(session), make = std::move(make)](Weak weak, ui::App& app) mutable {
      return make(std::move(weak), app, std::move(session));
    }).detach();
}

ui::Task<void> start_task(Weak weak, ui::App& app, Session s) {
  // Each job is named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto restored = app.background().spawn([s] { s->restore(); });
  // The check below needs the token that restore loads, so the two jobs run one after the other.
  // The redraw between them shows the restored state without waiting for the service.
  co_await std::move(restored);
  if (!redraw(weak)) co_return;
  auto checked = app.background().spawn([s] { return s->refresh(true); });
  (void)co_await std::move(checked);
  (void)redraw(weak);
}

// Waits, polls, and repeats while the answer is waiting. The wait comes first, so with every = 2
// the first poll goes out 2 s after the start.
ui::Task<void> poll_task(Weak weak, ui::App& app, Session s, std::string id, double every) {
  for (;;) {
    co_await app.background().timer(ui::Delay::from_seconds(every));
    // An editor closed during the wait asks the service nothing more.
    if (!weak.read([](const Editor&) { return true; }).has_value()) break;
    // The job takes a copy of id because the loop needs it again for the next round and for the
    // cleanup.
    auto polled = app.background().spawn([s, id] { return s->poll(id); });
    const account::Poll answer = co_await std::move(polled);
    // redraw stands on the left so that the last answer is drawn too, before the loop ends on it.
    if (!redraw(weak) || answer != account::Poll::waiting) break;
  }
  (void)weak.update([&](Editor& e, ui::Context<Editor>&) {
    // Only the task's own id is cleared. If "c-2" began while the last poll of "c-1" was out,
    // poll_id must stay "c-2", or the next click would start a second poll task for it.
    if (e.account.poll_id == id) e.account.poll_id.reset();
  });
}

ui::Task<void> sign_in_task(Weak weak, ui::App& app, Session s) {
  auto asked = app.background().spawn([s] { return s->begin_connect(account::device_name(), kAppVersion); });
  Result<std::string, std::string> page = co_await std::move(asked);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (!page) {
      log::diagnostic(fmt::format("account: sign-in didn't start: {}", page.error()));
    } else {
      open_in_browser(e, *page);
      const account::Snapshot now = s->snapshot();
      // as gives null unless the attempt is still connecting, so one that ended during the request
      // starts no poll. A poll_id equal to connect_id means a task already polls it: a second
      // click for "c-1" reopens the page and stops there.
      if (const auto* connecting = now.phase.as<account::Phase::Connecting>();
          connecting && e.account.poll_id != connecting->connect_id) {
        e.account.poll_id = connecting->connect_id;
        account_poll(e, cx, connecting->connect_id, connecting->poll_every);
      }
    }
    cx.notify();
  });
}

ui::Task<void> refresh_task(Weak weak, ui::App& app, Session s, bool force) {
  auto checked = app.background().spawn([s, force] { return s->refresh(force); });
  const bool made = co_await std::move(checked);
  // A forced check redraws even when refresh reports that it made none.
  if (made || force) (void)redraw(weak);
}

ui::Task<void> sign_out_task(Weak weak, ui::App& app, Session s) {
  // The outcome reaches the person through the session's notice.
  auto signed_out = app.background().spawn([s] { (void)s->sign_out(); });
  co_await std::move(signed_out);
  (void)redraw(weak);
}

ui::Task<void> callback_task(Weak weak, ui::App& app, Session s, std::string id) {
  auto finished = app.background().spawn([s, id] { return s->finish(id); });
  (void)co_await std::move(finished);
  (void)redraw(weak);
}

}  // namespace

void open_in_browser(const Editor& e, const std::string& url) {
  const auto& opener = e.surroundings.open_url;
  auto opened = opener ? opener(url) : ui::open_url(url);
  // The sentence leaves the link out: a sign-in page's address is the attempt's own.
  if (!opened) log::diagnostic(fmt::format("account: couldn't open the browser: {}", opened.error()));
}

void LibraryHostOf::open_in_browser(const std::string& url) { editor::open_in_browser(editor_, url); }

void account_start(Editor& e, ui::Context<Editor>& cx) { run(e, cx, start_task); }

void account_sign_in(Editor& e, ui::Context<Editor>& cx) { run(e, cx, sign_in_task); }

void account_poll(Editor& e, ui::Context<Editor>& cx, std::string connect_id, double every) {
  // id goes in by value, so the coroutine's frame holds a copy that doesn't depend on this
  // lambda's lifetime.
  run(e, cx, [id = std::move(connect_id), every](Weak weak, ui::App& app, Session s) {
    return poll_task(std::move(weak), app, std::move(s), id, every);
  });
}

void account_retry(Editor& e, ui::Context<Editor>& cx) {
  run(e, cx, [](Weak weak, ui::App& app, Session s) { return refresh_task(std::move(weak), app, std::move(s), true); });
}

void account_refresh_if_stale(Editor& e, ui::Context<Editor>& cx) {
  run(e, cx,
      [](Weak weak, ui::App& app, Session s) { return refresh_task(std::move(weak), app, std::move(s), false); });
}

void account_sign_out(Editor& e, ui::Context<Editor>& cx) { run(e, cx, sign_out_task); }

void account_callback(Editor& e, ui::Context<Editor>& cx, std::string connect_id) {
  run(e, cx, [id = std::move(connect_id)](Weak weak, ui::App& app, Session s) {
    return callback_task(std::move(weak), app, std::move(s), id);
  });
}

std::optional<std::string> account_browser_return(Editor& e, ui::Context<Editor>& cx,
                                                  const std::optional<std::string>& code) {
  if (!e.account.session) return std::string("The account isn't ready yet. Try the link again in a moment.");
  // A missing code stays nullopt instead of turning into empty text. The view points into *code,
  // which the caller keeps for the length of this call. On success the result holds the id that
  // finish takes.
  auto accepted = e.account.session->callback(code ? std::optional<std::string_view>(*code) : std::nullopt);
  if (!accepted) {
    log::diagnostic(fmt::format("account: {}", accepted.error()));
  } else {
    log::diagnostic("account: the browser came back for the sign-in waiting");
    account_callback(e, cx, std::move(*accepted));
  }
  cx.notify();
  return std::nullopt;
}

// The editor:: prefix is needed: inside the member, the bare name finds the member itself and
// hides the free function.
void Editor::account_sign_out(ui::Context<Editor>& cx) { editor::account_sign_out(*this, cx); }

void Editor::account_refresh_if_stale(ui::Context<Editor>& cx) { editor::account_refresh_if_stale(*this, cx); }

void Editor::account_start(ui::Context<Editor>& cx) { editor::account_start(*this, cx); }

std::optional<std::string> Editor::account_browser_return(const std::optional<std::string>& code,
                                                          ui::Context<Editor>& cx) {
  return editor::account_browser_return(*this, cx, code);
}

}  // namespace corvelin::app::editor
