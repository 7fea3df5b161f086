#pragma once
// The editor's account tasks: each runs its session call on the background executor, then comes back to the
// window's thread through a weak handle on the editor and asks for a redraw; an editor that is gone by then
// takes nothing. Every task does nothing when the editor has no account session.

#include <optional>
#include <string>

#include "ui/core/context.h"

namespace corvelin::app::editor {

class Editor;

// Loads the stored sign-in, then checks it against the service at once.
void account_start(Editor& e, ui::Context<Editor>& cx);
// Asks for a sign-in, opens its page in the browser and starts polling the attempt (once per attempt).
void account_sign_in(Editor& e, ui::Context<Editor>& cx);
// Polls the attempt every `every` seconds until it is signed in or over.
void account_poll(Editor& e, ui::Context<Editor>& cx, std::string connect_id, double every);
// A forced check.
void account_retry(Editor& e, ui::Context<Editor>& cx);
// A check unless one ran lately; redraws only when one was made.
void account_refresh_if_stale(Editor& e, ui::Context<Editor>& cx);
void account_sign_out(Editor& e, ui::Context<Editor>& cx);
// Finishes the attempt the browser came back for.
void account_callback(Editor& e, ui::Context<Editor>& cx, std::string connect_id);

// The browser came back through the app's link with this code: handed to the session, whose refusal shows on
// the card. The sentence for the person when there is no session yet.
std::optional<std::string> account_browser_return(Editor& e, ui::Context<Editor>& cx,
                                                  const std::optional<std::string>& code);

// Opens a link with the editor's opener: the desktop's unless its surroundings gave another.
void open_in_browser(const Editor& e, const std::string& url);

}  // namespace corvelin::app::editor
