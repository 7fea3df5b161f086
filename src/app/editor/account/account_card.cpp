/*
 * Draws the account card and wires its buttons to the editor. On each draw, account_panel takes a
 * snapshot of the session, if there is one, turns it into words with card_words, and hands those
 * to account_card, which lays them out from top to bottom. Button ids tie the two together:
 * account_card passes each id to the attach callback, and account_panel picks the click handler by
 * comparing it.
 */
#include "app/editor/account/account_card.h"

#include <string>
#include <utility>

#include "app/account/account_session.h"
#include "app/controls/named_mark.h"
#include "app/editor/account/account_tasks.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/settings_view/settings_pieces.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

ui::Div account_card(const account::CardWords& words, const std::shared_ptr<drive::NamedMarks>& marks,
                     const AttachClick& attach) {
  ui::Div column = ui::div().flex_col().gap(7);
  if (words.status) column.child(settings_view::status_text(*words.status, words.good));
  auto note = [](const std::string& text) {
    return ui::div().text_size(11).line_height(15.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(text));
  };
  for (const std::string& text : words.notes) column.child(note(text));
  if (!words.buttons.empty()) {
    // The row is built only when there are buttons, since an empty child would still add a 7 gap
    // to the column.
    ui::Div row = ui::div().flex_row().items_center().gap(8);
    for (const account::CardButton& b : words.buttons) {
      ui::Div button = settings_view::small_button(b.id, b.label);
      button.child(controls::named_mark(b.id, marks));
      // An empty attach, the header's default, must not be called: std::function would throw. It
      // also has to run before the button is moved into the row.
      if (attach) attach(button, b.id);
      row.child(std::move(button));
    }
    column.child(std::move(row));
  }
  if (words.notice) column.child(note(*words.notice));
  return column;
}

ui::AnyElement Editor::account_panel(ui::Window&, ui::Context<Editor>& cx) {
  const std::shared_ptr<account::AccountSession>& session = account.session;
  std::optional<account::Snapshot> snapshot;
  if (session) snapshot = session->snapshot();
  const account::CardWords words = account::card_words(snapshot, account::system_clock());
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  const std::optional<std::string> shown_page = words.verify_url;
  // Capturing by reference works because account_card calls this only while drawing. The click
  // handlers run later, so they carry their own copies. An id matching no branch gets no handler.
  auto attach = [&](ui::Div& button, std::string_view id) {
    if (id == "set-account-sign-in") {
      button.on_click(on_editor<ui::ClickEvent>(editor, [](Editor& e, ui::Window&, ui::Context<Editor>& c) {
        account_sign_in(e, c);
        c.notify();
      }));
    } else if (id == "set-account-reopen") {
      // Opens the page shown at draw time; without a verify_url the copy is empty and the click
      // does nothing.
      button.on_click(on_editor<ui::ClickEvent>(
          editor, [page = shown_page.value_or("")](Editor& e, ui::Window&, ui::Context<Editor>&) {
            if (!page.empty()) open_in_browser(e, page);
          }));
    } else if (id == "set-account-cancel") {
      button.on_click(on_editor<ui::ClickEvent>(editor, [](Editor& e, ui::Window&, ui::Context<Editor>& c) {
        if (e.account.session) e.account.session->cancel();
        e.account.poll_id.reset();
        c.notify();
      }));
    } else if (id == "set-account-retry") {
      button.on_click(on_editor<ui::ClickEvent>(editor, [](Editor& e, ui::Window&, ui::Context<Editor>& c) {
        account_retry(e, c);
        c.notify();
      }));
    } else if (id == "set-account-sign-out") {
      button.on_click(on_editor<ui::ClickEvent>(
          editor, [](Editor& e, ui::Window&, ui::Context<Editor>& c) { e.account_sign_out(c); }));
    }
  };
  return ui::AnyElement(account_card(words, marks, attach));
}

}  // namespace corvelin::app::editor
