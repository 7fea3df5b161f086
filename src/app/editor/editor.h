#pragma once
// The editor: the one application model behind the main window, a single entity of the toolkit made once
// with the window and alive until the application ends. It owns the settings, the project state (the start
// view, a project being opened, or an open project) and the state of every panel, sheet and room; every
// view reads it and every action goes through it. `Editor::create` builds it and wires the application
// together in a fixed order (start_up.h); its poll task drains background work every 50 ms (poll.h), its
// quit hooks save what quitting would lose (quit_hooks.h), and the window's close button only hides the
// window (close_button.h).
//
// Members are declared in the reverse of the order they are released in (C++ releases the last declared
// first), so the focus handle, first in the table of members, is declared last.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/account/account_ui.h"
#include "app/agent/agent_ui.h"
#include "app/agent_access/agent_access_card.h"
#include "app/auto_zoom_view/auto_zoom_popover.h"
#include "app/background/model/matte_prompt.h"
#include "app/background/model/matte_state.h"
#include "app/background/model/work.h"
#include "app/canvas/canvas_ui.h"
#include "app/canvas/viewer_ui.h"
#include "app/cloud_link_view/cloud_link_pane.h"
#include "app/controllers/controllers_ui.h"
#include "app/create_view/create_view.h"
#include "app/drive/named_marks.h"
#include "app/editor/frame_clock.h"
#include "app/editor/inline_edit.h"
#include "app/editor/inspector_column.h"
#include "app/editor/keep_out_request.h"
#include "app/editor/mode.h"
#include "app/editor/record_verb.h"
#include "app/editor/room_kit_palette.h"
#include "app/editor/room_state.h"
#include "app/editor/script_ui.h"
#include "app/editor/throttle.h"
#include "app/editor/timeline_panel_state.h"
#include "app/editor/word_edit.h"
#include "app/export_view/export_sheet.h"
#include "app/graphics_mode_view/graphics_mode_view.h"
#include "app/graphics_renderer/graphics_renderer.h"
#include "app/kit_editor/kit_watch.h"
#include "app/kit_editor_view/kit_view.h"
#include "app/library/listing.h"
#include "app/library/settings.h"
#include "app/library_ui/library_ui.h"
#include "app/library_view/library_view.h"
#include "app/page_capture_view/page_capture_view.h"
#include "app/prompter/prompter_ui.h"
#include "app/record/kit.h"
#include "app/record/record_ui.h"
#include "app/record/room_ui.h"
#include "app/record/walk.h"
#include "app/render_view/render_ui.h"
#include "app/scripts/script_library.h"
#include "app/scripts/watch_folders.h"
#include "app/settings_view/settings_ui.h"
#include "app/shell/model/command_line.h"
#include "app/shell/model/first_run.h"
#include "app/shell/model/menu_bar_model.h"
#include "app/shell/model/top_bar.h"
#include "app/shell/model/updater_state.h"
#include "app/take_panel/take_panel.h"
#include "app/timeline/review_bar.h"
#include "app/timeline/timeline_msg.h"
#include "app/timeline/timeline_parts.h"
#include "app/transcript/model_download.h"
#include "core/params/voice_chain.h"
#include "core/result.h"
#include "core/time/date.h"
#include "core/time/time.h"
#include "format/values/uuid.h"
#include "ui/core/subscription.h"
#include "ui/element_tree/element.h"
#include "ui/elements/scroll.h"
#include "ui/style/geometry.h"
#include "ui/window/focus.h"
#include "ui/window/window_list.h"

namespace corvelin {
struct EditBatch;
class AssetLibrary;
}  // namespace corvelin

namespace corvelin::online {
enum class Online;
}

namespace corvelin::ui {
struct KeyDownEvent;
struct MouseMoveEvent;
struct MouseDownEvent;
struct ScrollWheelEvent;
class Image;
class PathPrompt;
class StatusItem;
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app {
class SecretStore;
}

namespace corvelin::app {
struct OpenOutcome;
}

namespace corvelin::app::agent {
class AgentSession;
struct Card;
struct Entry;
}  // namespace corvelin::app::agent

namespace corvelin::app::agent_view {
struct Pills;
struct MenuRow;
}  // namespace corvelin::app::agent_view

namespace corvelin::app::inspector {
struct Card;
struct Choice;
struct Field;
struct Row;
struct FieldInput;
struct Panel;
struct Targets;
}  // namespace corvelin::app::inspector

namespace corvelin::app::player {
class Screen;
}

namespace corvelin::app::library_tabs::online {
struct OnlineUi;
struct CatalogueRequest;
struct Tile;
struct Gesture;
}  // namespace corvelin::app::library_tabs::online

namespace corvelin::app::library_tabs::place {
struct DropSpot;
}

namespace corvelin::app::library_tabs::generate {
enum class PlaceAs : std::uint8_t;
}

namespace corvelin::graphic_templates {
struct GraphicTemplate;
}

namespace corvelin::app::library_view {
struct TilePoster;
}  // namespace corvelin::app::library_view

namespace corvelin::app::prompter {
struct KeepOut;
}

namespace corvelin::app::editor {

struct LiveCapture;
struct OpenProject;

// The project state. Only opening and closing projects change it.
struct State {
  struct Start {};
  struct Opening {
    std::filesystem::path package;
  };
  struct Open {
    std::unique_ptr<OpenProject> project;
  };

  std::variant<Start, Opening, Open> value;

  bool is_open() const { return std::holds_alternative<Open>(value); }
  OpenProject* open_project() const;
};

// What the editor takes from the system around it; tests hand in their own.
struct Surroundings {
  SecretStore* secrets = nullptr;    // where the settings keep their token; required
  std::filesystem::path support;     // the application-support folder
  first_run::Executable executable;  // where the shipped texts are looked for
  DateClock clock = Date::clock();   // dates of the scripts written
  format::UuidMaker make_id = format::Uuid::new_v4;
  // Where the open dialog and the library-folder picker ask; none: the desktop's dialogs.
  std::shared_ptr<ui::PathPrompt> path_prompt;
  // Whether the viewer plays through the sound device; without it (headless tests) its clock still runs.
  bool viewer_sound = true;
  // The account session; none: the standard one. Tests hand one that talks to a loopback fake.
  std::function<std::shared_ptr<account::AccountSession>()> account;
  // Opens a link in the desktop's browser; none: the desktop's opener. Tests record the links instead.
  std::function<Result<void, std::string>(std::string_view url)> open_url;
  // Whether creating the editor starts the controllers server and its wake-up task; headless tests start the
  // server on a port of their own and handle its events by hand, their clock never waiting on a real doorbell.
  bool controllers_at_start = true;

  // The process's own: app_support::folder, the running executable and the system clock.
  static Surroundings of_process(SecretStore& secrets);
};

enum class Room { recording, editing };

// The background-work list's state: the throttle of its reading, the project it was last read for, and
// what was read.
struct BackgroundWork {
  background::MattePrompt matte_prompt;
  Throttle throttle;
  std::optional<std::uint64_t> seen_project;  // the opening number of the project read last
  std::optional<std::map<std::string, background::MatteState>> mattes;
  std::vector<background::WorkRow> rows;
};

// Redraw requests of one poll: however many steps ask, the window draws one frame.
struct Redraw {
  bool asked = false;
  void ask() { asked = true; }
};

class Editor {
 public:
  // Runs the start-up order on the new entity's context; never fails (every failure is reported and
  // start-up goes on). `window` is the main window, or an empty handle where there is none (headless
  // tests): the steps that act on the window then do nothing.
  static Editor create(Launch launch, ui::WindowHandle window, ui::Context<Editor>& cx, Surroundings surroundings);

  Editor(Editor&&) noexcept;
  ~Editor();

  // The main window's view: the top bar, the strips under it, the start view or the room on show, and the
  // sheets and layers over them.
  ui::AnyElement render(ui::Window& window, ui::Context<Editor>& cx);

  // The views of the main window's frame (rooms/): the top bar and the item model it and the dump share,
  // the start view, and the two rooms. Each is built afresh every frame from the editor's state.
  top_bar::Bar bar() const;
  ui::AnyElement top_bar(ui::Window& window, ui::Context<Editor>& cx);
  // The top bar's menu button with its menu under it while open (main_view/menu_button.cpp): none where the
  // desktop shows the window's menu bar itself. Its state for the dump: "-" without the button, else
  // "closed", "open" (the list of the menus) or "open {title}" (the entries of that menu).
  std::optional<ui::AnyElement> menu_button(ui::Window& window, ui::Context<Editor>& cx);
  std::string menu_button_word() const;
  // A bare Escape while the menu is open closes its open level (a menu's entries go back to the list, the
  // list puts the menu away) and is taken; false when the key is not the menu's.
  bool menu_button_key(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx);
  ui::AnyElement start_view(ui::Window& window, ui::Context<Editor>& cx);
  ui::AnyElement editing_room(ui::Window& window, ui::Context<Editor>& cx);
  ui::AnyElement recording_room(ui::Window& window, ui::Context<Editor>& cx);

  // The viewer (viewer/): the open project's picture on its stage with the rows around it, and the
  // transport row under it; built every frame, and the frame's playback bookkeeping with them.
  ui::AnyElement viewer_panel(ui::Window& window, ui::Context<Editor>& cx);
  ui::AnyElement transport_bar(ui::Window& window, ui::Context<Editor>& cx);
  // The timeline panel under them (timeline/timeline_panel.h): toolbar, track headers and the painted lanes,
  // after the frame's bookkeeping; an empty element with no project open.
  ui::AnyElement timeline_panel(ui::Window& window, ui::Context<Editor>& cx);
  // The transport row's steps: 5 s back or forward, play or pause; nothing without a player.
  void skip(bool forward, ui::Context<Editor>& cx);
  void play_pause(ui::Context<Editor>& cx);
  // The speech-model card (viewer/model_card_view.cpp); none while it is not shown.
  std::optional<ui::AnyElement> model_card(ui::Context<Editor>& cx);
  // Pressing, dragging and releasing things on the picture in the Edit and Graphics modes
  // (viewer/canvas_handlers.cpp); window pixels.
  void canvas_press(double x, double y, ui::Context<Editor>& cx);
  void canvas_mouse_move(const ui::MouseMoveEvent& event, ui::Context<Editor>& cx);
  void canvas_release(ui::Context<Editor>& cx);
  // The layout pane at the picture's time fed by the timeline's current clip, when there is one.
  std::optional<canvas_view::SourceItem> canvas_source_selected() const;
  // "Camera@0.000,0.000,1.000,1.000:fixed": each pane at the picture's time, for the driver's dump.
  std::vector<std::string> canvas_describe() const;

  // The lanes' picture strips and sound peaks, looked for on each poll tick, and the thumbnails the
  // timeline drew, out of the image cache when a project closes (timeline/lane_media_loading.h).
  void load_lane_media(ui::Context<Editor>& cx);
  void release_thumbnails();

  // Drains what background work reported, moves the state on and asks for one redraw when something
  // visible changed. Only from the poll task, on the main thread.
  void poll(ui::Context<Editor>& cx);

  // Lists the project library folder (--library, else the setting, else the default folder) into `entries`.
  void refresh_library();
  // Publishes the process-wide copy and writes the settings; a failure is logged and the values stay.
  void save_settings();

  // Opening and closing projects (open_close.cpp). Only `opened` takes a background open's result: it is
  // used only while the state still waits for that very path, else an opened host is closed at once.
  void open_dialog(ui::Context<Editor>& cx);
  void open_package(const std::filesystem::path& package, ui::Context<Editor>& cx);
  void open_package_now(const std::filesystem::path& package, ui::Context<Editor>& cx);
  void opened(const std::filesystem::path& package, Result<OpenOutcome, std::string> outcome, ui::Context<Editor>& cx);
  void back_to_start(bool still_wanted, std::string message);
  // True when a project was open. Resets the project-bound interface state either way.
  bool close_project();
  void change_library_folder(ui::Context<Editor>& cx);
  void resolve_legacy_edit(bool bring_in, ui::Context<Editor>& cx);

  // Every edit of the open project goes through these (edit_dispatch.cpp).
  void apply_edit(EditBatch batch, ui::Context<Editor>& cx);
  void apply_creating(EditBatch batch, ui::Context<Editor>& cx);
  // Cuts the transcript's selected words; the selection goes once the cut is committed and stays when the
  // engine refuses it or the pane says why it can't be cut. False when nothing was selected, so Delete
  // falls back to the timeline's selection.
  bool cut_words(ui::Context<Editor>& cx);
  void undo(ui::Context<Editor>& cx);
  void redo(ui::Context<Editor>& cx);
  void perform(timeline::TimelineMsg msg, ui::Context<Editor>& cx);
  // Brings the views in line with the project; true when it replaced the snapshot or the review marks.
  bool follow_twin(ui::Context<Editor>& cx);

  // What the agent chat asks of the open project (agent_jump.cpp). A reference clicked in the chat pauses
  // the viewer at its place, scrolls the timeline to it and flashes the clip it names; one that no longer
  // resolves does nothing. The direction is the brand kit's, as the agent reads it; none without a kit.
  void agent_jump(const agent::refs::Link& link, ui::Context<Editor>& cx);
  std::optional<std::string> agent_direction() const;
  // A note's body in the agent panel (agent_note_body.cpp): its Markdown, with references in plain words,
  // above the buttons the caller made, filling what its parent leaves.
  static ui::Div agent_note_body(const std::string& text, std::vector<ui::AnyElement> buttons);

  // A right press on a timeline clip opens its menu, whose "Save as Template…" opens the Library's sheet
  // (timeline/timeline_input.cpp); true when the press stopped there.
  bool timeline_right_press(ui::Point position, ui::Context<Editor>& cx);
  // The "Privacy settings" button that opens Settings on its privacy page, marked under its id; and the row
  // of a service's off line with that button, none while the service is on (editor/privacy_link.cpp).
  ui::AnyElement privacy_link(std::string id, ui::Context<Editor>& cx);
  std::optional<ui::AnyElement> privacy_off_note(online::Online service, std::string id, ui::Context<Editor>& cx);
  // The control column of the Privacy page's row with that key, an empty element for a key with none; and
  // the click of a service's switch, told the state it showed (editor/privacy_controls.cpp).
  ui::AnyElement privacy_control(std::string_view key, ui::Context<Editor>& cx);
  void privacy_switch(online::Online service, bool shown, ui::Context<Editor>& cx);
  // Makes the open project's agent session while the panel is open and the project has none
  // (agent_entry.cpp).
  void ensure_agent(ui::Context<Editor>& cx);
  // The agent panel (agent_panel.cpp): its content inside the shell; the agent picker's choice (0 for
  // Claude, 1 for Codex), which drops a session whose chat is empty; the dock's side; and the digit keys that
  // answer a waiting card, true when the key was taken.
  ui::AnyElement agent_panel(ui::Window& window, ui::Context<Editor>& cx);
  void agent_pick(std::size_t choice, ui::Context<Editor>& cx);
  void agent_switch_side(ui::Context<Editor>& cx);
  bool agent_key(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx);
  // The chat (rooms/agent_chat_list.cpp): the list of the session's entries, the status line, the queued messages
  // and the starters of an empty chat; and the follow step each frame runs before the panel is laid out.
  ui::AnyElement agent_chat(agent::AgentSession& session, ui::Context<Editor>& cx);
  void agent_follow();
  // One entry of the chat, `waiting` the id of the first card that waits (rooms/agent_chat_entries.cpp); the
  // restore of checkpoint entry `index`, which asks for a confirmation first when later edits go too.
  ui::AnyElement agent_entry(std::size_t index, const agent::Entry& entry, std::optional<std::uint64_t> waiting,
                             agent::AgentSession& session, const agent_view::Pills& pills, ui::Context<Editor>& cx);
  void agent_restore(std::size_t index, ui::Context<Editor>& cx);
  // A card with its options, which only the active card answers (rooms/agent_chat_cards.cpp).
  ui::AnyElement agent_card(const agent::Card& card, bool active, ui::Context<Editor>& cx);
  // The composer (rooms/agent_composer.cpp): makes its input, takes the session's waiting text and the focus
  // request; draws it; sends what it holds; sends a text as the person's message.
  void agent_composer_state(ui::Window* window, ui::Context<Editor>& cx);
  ui::AnyElement agent_composer(agent::AgentSession& session, ui::Window& window, ui::Context<Editor>& cx);
  void agent_send_composer(ui::Context<Editor>& cx);
  void agent_send_text(std::string text, ui::Context<Editor>& cx);
  // The composer's "@" and "/" menu (rooms/agent_composer_menu.cpp): the rows for its text (or a given one), the
  // highlight's move (false when there are no rows and the key goes on), and a pick.
  std::vector<agent_view::MenuRow> agent_menu_rows() const;
  std::vector<agent_view::MenuRow> agent_menu_rows_for(std::string_view text) const;
  bool agent_menu_move(int delta, ui::Context<Editor>& cx);
  void agent_menu_pick(agent_view::MenuRow row, ui::Context<Editor>& cx);

  // The review bar (timeline/review_ops.cpp): the edits waiting for review, one at a time. `review_fresh` reads
  // the list again when the project moved; the others start with it, and none acts without an open project.
  void review_fresh(ui::Context<Editor>& cx);
  void review_open(ui::Context<Editor>& cx);
  void review_step(bool forward, ui::Context<Editor>& cx);
  // Puts the selection, the timeline's view and the playhead on the shown change.
  void review_go(ui::Context<Editor>& cx);
  timeline::UndoReach review_reach() const;
  // Shows the picture before the shown change, made off the UI thread once per change.
  void review_before(ui::Context<Editor>& cx);
  void review_keep(ui::Context<Editor>& cx);
  void review_undo(ui::Context<Editor>& cx);
  // The bar (timeline/review_bar_view.cpp); none unless it is open on a listed change. The top bar's chip.
  std::optional<ui::AnyElement> review_bar_view(ui::Context<Editor>& cx);
  ui::AnyElement review_chip(const top_bar::Review& count, ui::Context<Editor>& cx);
  // The bar's line in the driver's read-out.
  std::string review_dump() const;

  // The Script tab and the transcript word field (script_tab.cpp, word_edit.cpp, word_field.cpp).
  // `window` may be none (headless): the field then takes no keyboard focus.
  ui::AnyElement script_tab(ui::Window& window, ui::Context<Editor>& cx);
  void reading_press(const ui::MouseDownEvent& event, ui::Window* window, ui::Context<Editor>& cx);
  void reading_scroll(const ui::ScrollWheelEvent& event, ui::Context<Editor>& cx);
  // Opens the word field over a word of the pane's words: from the words view, or a timeline lane's word.
  void start_transcript_word_edit(std::size_t index, WordKind kind, ui::Window* window, ui::Context<Editor>& cx);
  // Opens the field over a caption's word (the inspector's words card).
  void start_word_edit(std::string clip, const std::string& text, std::size_t token, ui::Window* window,
                       ui::Context<Editor>& cx);
  // Ends the open word edit, fixing the word as one "Fix Word" step when `commit`; nothing without one.
  void finish_word_edit(bool commit, ui::Window* window, ui::Context<Editor>& cx);
  std::optional<FieldPlace> word_field_place() const;
  std::optional<ui::AnyElement> transcript_word_field(ui::Window& window, ui::Context<Editor>& cx);

  // Opens the "From a page" sheet (nothing without an open project), for the Library's button
  // (page_capture_host_of.cpp).
  void open_page_capture(ui::Context<Editor>& cx);

  // The Account card, drawn into any column (Settings › Account), and the two actions others start.
  ui::AnyElement account_panel(ui::Window& window, ui::Context<Editor>& cx);
  // The feedback form, loaded from the support folder's pending file on first use; Send, which keeps the
  // message on disk and sends it on a background task (editor/settings/feedback_page.cpp).
  feedback::Form& feedback_form();
  void feedback_send(ui::Context<Editor>& cx);
  // Starts the updater in line with the update-check switch: at start-up, and again when update checks come
  // back on while none runs.
  void updater_start(ui::Context<Editor>& cx);
  // The Updates row's control: its status and "Check for Updates".
  ui::AnyElement updater_control(ui::Context<Editor>& cx);
  // Check for Updates, from the Updates row, the application menu and the menu-bar item.
  void check_for_updates(ui::Context<Editor>& cx);
  void account_sign_out(ui::Context<Editor>& cx);
  // A check of the profile unless one ran in the last three minutes; for each showing of the account page.
  void account_refresh_if_stale(ui::Context<Editor>& cx);
  // Loads the stored sign-in and checks it (start-up).
  void account_start(ui::Context<Editor>& cx);
  // The browser came back through the app's sign-in link with the code; the sentence for the person when the
  // account isn't there to take it.
  std::optional<std::string> account_browser_return(const std::optional<std::string>& code, ui::Context<Editor>& cx);

  // The Settings dialog (settings/settings_dialog.h): drawn over everything while open, opened, closed and
  // paged by these, its Escape, its search text, its copying and its line of the dump.
  std::optional<ui::AnyElement> settings_dialog(ui::Window& window, ui::Context<Editor>& cx);
  void toggle_settings(ui::Window* window, ui::Context<Editor>& cx);
  void open_privacy(ui::Context<Editor>& cx);
  void settings_show(app::settings_dialog::SettingsPage page, ui::Context<Editor>& cx);
  void close_settings(ui::Window* window, ui::Context<Editor>& cx);
  bool settings_key(const ui::KeyDownEvent& event, ui::Window& window, ui::Context<Editor>& cx);
  void settings_set_query(std::string query, ui::Context<Editor>& cx);
  void settings_copy(std::string text, ui::Context<Editor>& cx);
  std::string settings_dump() const;

  // Switches the Editing room's mode, telling Graphics mode when it is left or entered, and redraws; the
  // same mode again changes nothing (set_mode.cpp).
  void set_mode(Mode next, ui::Context<Editor>& cx);

  // The inspector's panel of the current mode for the open project (inspector_read.cpp), read from its
  // cache unless what the panel shows changed; none while no project is open. The inspector view draws
  // from it and the state dump prints what it last gave.
  std::shared_ptr<const inspector::Panel> inspector_read();
  // The inspector column (inspector_view/), built on every frame of the Editing room: the panel's tabs, head,
  // lock notice and cards; an empty element while there is no panel to show.
  ui::AnyElement inspector_panel(ui::Window& window, ui::Context<Editor>& cx);
  // The one door the column's controls change things through: the model says what the field's new value
  // means, and the edit is applied as one undo step by the user, or the field's action runs. Then redraws.
  void inspector_commit(const inspector::Field& field, const inspector::Targets& targets, inspector::FieldInput value,
                        ui::Context<Editor>& cx);
  // Slider drags (inspector_view/slider_drag.cpp). A press on a painted bar jumps the value to the pointer
  // and holds it; moves change the held value and preview it in the viewer; the release commits it once,
  // and nothing when it did not move. A move without the left button is a release.
  void slider_press(const inspector::Field& field, double x, ui::Context<Editor>& cx);
  void inspector_mouse_move(const ui::MouseMoveEvent& event, ui::Window& window, ui::Context<Editor>& cx);
  void slider_release(ui::Context<Editor>& cx);
  // Inline typing and font picks (inspector_view/field_edit.cpp, font_row.cpp): one at a time; opening
  // another finishes the first (typing with a commit). Finishing gives the keyboard back to the editor;
  // `window` may be none (headless), and then the keyboard stays where it is.
  void start_field_edit(const inspector::Field& field, std::optional<inspector::Slider> slider, const std::string& text,
                        ui::Window* window, ui::Context<Editor>& cx);
  ui::AnyElement field_input(ui::Window& window, ui::Context<Editor>& cx);
  void field_typed(ui::Context<Editor>& cx);
  void finish_field_edit(bool commit, ui::Window* window, ui::Context<Editor>& cx);
  void start_font_pick(const inspector::Field& field, const std::string& defaults, ui::Window* window,
                       ui::Context<Editor>& cx);
  void finish_font_pick(std::optional<std::string> pick, ui::Window* window, ui::Context<Editor>& cx);
  // Sound mode (sound_view/). The poll's sound tick keeps the sound panel fresh: a check of the voice files
  // at once after every change, then every 0.7 s while busy and every 5 s when idle, and a measurement of
  // the mix once the sound has been still for 0.9 s, one of each at a time (sound_tick.cpp).
  void sound_tick(ui::Context<Editor>& cx);
  // The voice card's rows laid out as a chain: head rows with the scope switch, one group per step beside
  // its node, then the Before button and what follows it (voice_card_view.cpp).
  ui::Div voice_card_rows(const inspector::Card& card, const inspector::Panel& panel, bool locked, ui::Window& window,
                          ui::Context<Editor>& cx);
  // A sound row, with an information tip of `lines` beside it when there are any (row_with_info.cpp).
  ui::AnyElement row_with_info(const inspector::Row& row, const std::vector<std::string>& lines,
                               const inspector::Panel& panel, bool locked, ui::Window& window, ui::Context<Editor>& cx);
  // The voice card's EQ picker: one tile per choice with a thumbnail of its curve (eq_tiles.cpp).
  ui::AnyElement eq_tiles_view(const inspector::Field& field, const inspector::Targets& targets,
                               const std::vector<inspector::Choice>& choices, const std::optional<std::string>& value,
                               bool disabled, ui::Context<Editor>& cx);
  // The Before button: held with the left button, the viewer plays the voice without its chain
  // (hold_view.cpp). `set_before_hold` moves the hold, tells the player, writes its line and redraws.
  ui::AnyElement hold_view(const inspector::Field& field, std::string label, bool disabled, ui::Context<Editor>& cx);
  void set_before_hold(BeforeHold next, ui::Context<Editor>& cx);
  // The dump's line of what the focused graphic sets itself instead of following the kit
  // (inspector_view/kit_graphic_dump.cpp).
  std::string kit_graphic_dump() const;
  // Look again (inspector_view/look_again.cpp): forgets what was concluded about files that can't play,
  // probes the project's media again in the background and says how many video files still can't play.
  void look_again(ui::Context<Editor>& cx);
  // A new number of words per caption (inspector_view/remake_captions.cpp): captions that carry their timed
  // words are regrouped at once, others are made again from the transcripts in the background.
  void remake_captions(std::int64_t words, ui::Context<Editor>& cx);
  // The graphic's "Save as Template…" (library_view/template_save_view.cpp) is declared with the Library's.

  // The background builds of the open project (builds.cpp).
  void start_build(ui::Context<Editor>& cx);
  void add_captions(ui::Context<Editor>& cx);
  void check_transcripts(ui::Context<Editor>& cx);
  // Starts the scripted driver on the main window; without one, nothing starts.
  void start_drive(const std::filesystem::path& script, ui::Context<Editor>& cx);
  // The whole state as one line, for driver scripts to print and wait on. It changes nothing but the frame
  // pacing, which it reads and starts again.
  std::string dump();
  // The status item's menu from the editor's state (app_event_task.cpp).
  menu_bar::Model menu_bar_model() const;

  // The road of a take. Its start (record_view/take_start.cpp): the Record press, which counts 3-2-1 unless
  // told not to or the setting says no; why recording would be refused now; the warnings for the picks; the
  // start itself, on a background task; the keep-awake hold as the phase asks; the disk check for the picks.
  void record_request(bool count_down, ui::Context<Editor>& cx);
  // The menu-bar item's Record: into the Recording room and a take asked for there, or, before the room has
  // its devices, remembered for the window task to press again; a refusal brings the window forward.
  void menu_bar_record(ui::Context<Editor>& cx);
  std::optional<std::string> record_check() const;
  std::vector<std::pair<record::Level, std::string>> record_warnings() const;
  void record_begin(ui::Context<Editor>& cx);
  void record_stay_awake();
  void record_preflight(corvelin::record::session::PlanFacts facts, corvelin::record::TakeDestination destination,
                        ui::Context<Editor>& cx);
  // Its end (record_view/take_end.cpp): Stop (or the count-down's cancel), a batch of the running take's events
  // heard with the time recorded so far (the take's start rolling turns a starting room into a rolling one), an
  // ended take (or why it failed) brought in, and the task that brings a take that ended by itself in.
  void record_stop(ui::Context<Editor>& cx);
  void record_hear(std::vector<corvelin::record::TakeEvent> events, std::optional<double> elapsed);
  void record_ended(Result<corvelin::record::TakeEnd, std::string> end, ui::Context<Editor>& cx);
  void record_tick(corvelin::record::TakeEnd end, ui::Context<Editor>& cx);
  // The rolling verbs and the switch between the rooms (record_view/take_verbs.cpp).
  void record_verb(record_view::RecordVerb verb, ui::Context<Editor>& cx);
  void set_room(Room next, ui::Context<Editor>& cx);
  // The Recording room's centre (rec_room_view/): a level change (refused while a take runs), the room's
  // segment of the dump, the ready line and the next take's number, a toast on the stage that clears itself
  // after 2.4 s unless a newer one replaced it, the prompter's next words, the centre column and its stage.
  void rec_set_level(record::ControlLevel level, ui::Context<Editor>& cx);
  std::string rec_dump() const;
  record::ReadyLine rec_ready() const;
  std::uint64_t rec_take_number() const;
  void rec_say(std::string text, std::uint8_t tone, ui::Context<Editor>& cx);
  std::optional<std::string> rec_prompter_words(std::size_t count) const;
  ui::AnyElement rec_centre(float width, float height, ui::Context<Editor>& cx);
  ui::AnyElement rec_stage(float width, float height, ui::Context<Editor>& cx);
  // The record bar along the room's bottom (rec_room_view/record_bar.cpp); `folded` shows the knobs as icons.
  ui::AnyElement rec_bar(bool folded, ui::Context<Editor>& cx);
  // A source knob with its dropdown when open, the dropdown itself, and a picked screen, camera or microphone
  // row carried out (rec_room_view/knobs.cpp).
  ui::AnyElement rec_knob(record::Knob knob, bool folded, ui::Context<Editor>& cx);
  ui::AnyElement rec_knob_menu(record::Knob knob, ui::Context<Editor>& cx);
  void rec_pick(const record::Pick& pick, ui::Context<Editor>& cx);
  // The inputs column's sections, and one meter line for the room's microphone (rec_room_view/inputs.cpp).
  std::vector<ui::AnyElement> rec_inputs(ui::Context<Editor>& cx);
  ui::AnyElement rec_meter_line(std::string fallback, ui::Context<Editor>& cx);
  // The top bar's level switch and destination chip while the room shows (rec_room_view/levels.cpp).
  ui::AnyElement rec_levels(ui::Context<Editor>& cx);
  // `words`: the chip names where the next take goes (else, in a narrow window, its icons only).
  ui::AnyElement rec_destination(bool words, ui::Context<Editor>& cx);
  // A side panel around its content, nothing while slid shut, and the script rack's content
  // (rec_room_view/rack.cpp).
  std::optional<ui::AnyElement> rec_rack(std::string id, bool left, std::vector<ui::AnyElement> content, float width,
                                         float full);
  std::vector<ui::AnyElement> rec_script_rack(ui::Window& window, ui::Context<Editor>& cx);
  // The rack's Devovoru tab as its six (title, body) sections in order (prompter_view/prompter_tab.cpp), and
  // the Script tab's vault panel (prompter_view/script_panel.cpp).
  std::vector<std::pair<std::string, ui::AnyElement>> prompter_tab(ui::Window& window, ui::Context<Editor>& cx);
  ui::AnyElement script_panel(ui::Window& window, ui::Context<Editor>& cx);
  // The room kit's colours and font for the prompter preview, while the room shows a kit (room_kit_view/).
  std::optional<room_kit_view::KitPalette> room_kit_palette() const;
  // The top bar's kit chip (with its dropdown while open) and the dropdown itself; a pick from it (none picks
  // Plain), refused while a take is not idle; the step of every poll that keeps the room on the shown kit's
  // fonts and colours; and the stage's framing of the kit for an arrangement (0 screen, 1 screen and camera,
  // 2 camera, 4 neither), none when no kit is shown or there is nothing to frame (room_kit_view/).
  // `words`: the chip names the kit (else, in a narrow window, its swatches or icon only).
  ui::AnyElement room_kit_chip(bool words, ui::Context<Editor>& cx);
  ui::AnyElement room_kit_menu(ui::Context<Editor>& cx);
  void room_kit_pick(std::optional<std::string> pick, ui::Context<Editor>& cx);
  void room_kit_follow(ui::Context<Editor>& cx);
  std::optional<ui::AnyElement> room_kit_stage(std::uint8_t arrangement, float width, float height);
  // The floating take panel (take_panel_view/): shown or hidden, its model for the take's state now, what its
  // buttons do, and its refresh on the window's tick.
  void take_panel_set(bool show, ui::Context<Editor>& cx);
  take_panel::View take_panel_model(Instant now) const;
  void take_panel_press(take_panel::PanelButton button, ui::Context<Editor>& cx);
  void take_panel_tick(ui::Context<Editor>& cx);
  // The room's devices (record_view/device_lists.cpp): a listing unless one runs, the questions for the
  // picked camera and microphone never asked, and the permission fields in one line.
  void record_list(ui::Context<Editor>& cx);
  void record_ask_picked(ui::Context<Editor>& cx);
  std::string record_describe_permissions() const;
  // The room's read-outs for the dump (record_view/room_readouts.cpp): the permission and notice lines, a
  // preview's and the meter's words, and the monitor's line.
  std::vector<std::string> record_permission_lines() const;
  std::vector<std::string> record_notice_lines() const;
  std::string record_preview_text(bool camera) const;
  std::string record_meter_text() const;
  std::string record_monitor_dump() const;
  // The room's live capture (record_view/live_capture.cpp): the feeds brought in line with the room and voice
  // follow, and whether the room's microphone is open as the last sync found it; the 8 ms pump of previews,
  // meter and pick checks; the own windows kept out of the live screen feed, on the window task's tick.
  void record_live_sync(ui::Context<Editor>& cx);
  bool room_mic_open() const;
  void record_pump(ui::Context<Editor>& cx);
  void capture_out_tick(ui::Context<Editor>& cx);
  // The hear-yourself monitor (record_view/monitor_view.cpp): started, fed and stopped as the room's state
  // asks, its switches' clicks, the Before holds and its rows under an id prefix.
  void monitor_tick(ui::Context<Editor>& cx);
  void monitor_click_hear(ui::Context<Editor>& cx);
  void monitor_click_chain(ui::Context<Editor>& cx);
  void monitor_click_denoise(ui::Context<Editor>& cx);
  void monitor_before_press(bool by_key, ui::Context<Editor>& cx);
  void monitor_before_release(bool by_key, ui::Context<Editor>& cx);
  std::vector<ui::AnyElement> monitor_rows(const std::string& prefix, ui::Context<Editor>& cx);
  // The permissions walk (walk_view/): its sheet over the window, its states, reads and asks.
  void walk_show(ui::Context<Editor>& cx);
  void walk_read(ui::Context<Editor>& cx);
  void walk_ask(record::Device device, ui::Context<Editor>& cx);
  void walk_close(ui::Context<Editor>& cx);
  std::vector<std::pair<record::walk::Step, record::walk::State>> walk_states() const;
  std::optional<ui::AnyElement> walk_sheet(ui::Context<Editor>& cx);
  // The teleprompter's editor side (prompter_view/): the script it shows; its background video kept on the
  // chosen feed; its window kept out of the room's screen recording (the request clears the keep-out flag
  // when it is done), or nothing of it kept out; the speech-model check, the engine's tap on the room's
  // microphone (none takes it off) and the engine stopped without waiting for it.
  std::optional<prompter::PrompterScript> prompter_script() const;
  // The displays listed anew (the room's own reader when a test set one); whether they changed.
  bool prompter_read_screens();
  // A prompter setting changed: applied, saved, told to the helper and redrawn; nothing when it changed nothing.
  void prompter_tweak(const prompter::Tweak& tweak, ui::Context<Editor>& cx);
  // Off (none), or the helper started or moved as a floating window or onto the external display.
  void prompter_set_output(std::optional<corvelin::prompter::PlaceMode> output, ui::Context<Editor>& cx);
  // The external prompter pinned to the listed display with that number, or (none, or not listed) the automatic
  // choice.
  void prompter_pin(std::optional<std::uint32_t> display, ui::Context<Editor>& cx);
  // Back to where the take began, for a retake: the chapter it began in, when it began in one of the script's.
  std::optional<std::int64_t> prompter_rewind();
  void prompter_video_tap();
  void prompter_keep_out(prompter::KeepOut request, ui::Context<Editor>& cx);
  void prompter_keep_out_nothing(ui::Context<Editor>& cx);
  void prompter_voice_tick(std::vector<ModelCheck> checked, ui::Context<Editor>& cx);
  void prompter_voice_set_tap(std::shared_ptr<LiveCapture> live, corvelin::record::SoundTap tap,
                              ui::Context<Editor>& cx);
  void prompter_voice_stop(ui::Context<Editor>& cx);
  // Voice follow switched, and tuned: kind 0 matching and 1 look-ahead by `step` (-1 or +1) of 0.05, 2
  // backtracking, 3 highlighting and 4 arming on launch switched.
  void prompter_voice_toggle(ui::Context<Editor>& cx);
  void prompter_voice_tweak(int kind, int step, ui::Context<Editor>& cx);
  // The speech-model card of the prompter tab and the room's prompter menu; none while it has nothing to offer.
  std::optional<ui::AnyElement> prompter_voice_model_card(ui::Context<Editor>& cx);
  // The script vault panel's operations (prompter_view/script_vault.cpp) over `scripts`: every refusal and its
  // message is the vault's; these only keep the editor box, the rename and the delete question in line, and
  // "recordScript" naming the saved script last chosen.
  ui::Entity<ui::TextArea> script_box(ui::Context<Editor>& cx);
  void script_choose(std::string_view id, ui::Context<Editor>& cx);
  void script_edited(ui::Context<Editor>& cx);
  void script_remember();
  void script_sync_editor(ui::Context<Editor>& cx);
  void script_finish_rename(bool keep, ui::Window& window, ui::Context<Editor>& cx);
  void script_new(ui::Window& window, ui::Context<Editor>& cx);
  void script_start_rename(const format::Uuid& id, ui::Window& window, ui::Context<Editor>& cx);
  void script_ask_delete(const format::Uuid& id, ui::Context<Editor>& cx);
  void script_confirm_delete(const format::Uuid& id, ui::Context<Editor>& cx);
  void script_cancel_delete(ui::Context<Editor>& cx);
  void script_save_recovered(std::string_view title, ui::Context<Editor>& cx);
  void script_discard_recovered(ui::Context<Editor>& cx);
  // The remote controllers (controllers_view/): the server started, rebound on the network switch, its token
  // and pairing code, what it tells remotes, the display the tablet draws on, the take's annotation sink, the
  // wake-up task on the server's doorbell and the dump's line.
  void controllers_listen();
  void controllers_set_lan(bool on, ui::Context<Editor>& cx);
  void controllers_new_code(ui::Context<Editor>& cx);
  void controllers_regenerate_token(ui::Context<Editor>& cx);
  void controllers_publish(bool force);
  std::optional<controllers::DrawScreen> annotation_target() const;
  void controllers_do(corvelin::record::AnnotationEvent event);
  void controllers_start(ui::Context<Editor>& cx);
  std::string controllers_dump() const;
  // What remotes sent, handled in arrival order; and the play rule shared by remotes, pedals and the menu bar.
  void controllers_tick(ui::Context<Editor>& cx);
  std::string controllers_play(bool play);
  // The Remotes card of the recording room's rack.
  ui::AnyElement controllers_card(ui::Context<Editor>& cx);

  // Plain members whose start values matter, and the state the poll keeps.
  Room room = Room::editing;
  Mode mode = Mode::edit;
  BeforeHold before_hold = BeforeHold::released;
  bool show_first_run = false;
  bool stay_behind = false;  // shown without activating the application
  bool waiting_record = false;
  bool hidden_by_close = false;
  bool window_visible = false;
  bool colour_program = false;   // the colour panel shows the program rather than the source
  bool driving = false;          // the scripted driver runs; never cleared
  bool activity_open = false;    // the activity feed under the top bar's activity button
  bool background_open = false;  // the background-work list under its chip
  // The top bar's menu button, where the desktop shows no menu bar: whether its menu is open, and the
  // menu it shows (none: the list of the menus).
  bool menus_open = false;
  std::optional<std::size_t> menus_shown;
  ui::ScrollHandle activity_scroll;    // the activity feed's list keeps its place across frames
  bool next_take_new_project = false;  // the next take goes into a new project
  std::uint64_t openings = 0;          // each opening gets the number one above the last
  // The coordinator revision follow_twin saw last, with the opening it belonged to; and when the open
  // project's revision last moved (the save glyph plays from it).
  std::optional<std::pair<std::uint64_t, std::int64_t>> commit_seen;
  std::optional<Instant> last_commit_at;
  BackgroundWork background_work;
  // The graphics cache's generation the last frame was drawn from, and its picture generation the poll saw
  // last: a graphic rendered in the background redraws the window and composes the viewer's frame again.
  std::uint64_t graphics_generation_drawn = 0;
  std::uint64_t picture_generation_seen = 0;
  Throttle take_redraw;  // a rolling take redraws the window at most every 250 ms
  // The room's live capture, shared with the background work that locks it; none until the room opens it.
  std::shared_ptr<LiveCapture> live;
  std::vector<ui::Subscription> quit_hooks;

  // The members, last released first.
  TimelinePanelState timeline_panel_state;
  std::shared_ptr<drive::NamedMarks> marks = std::make_shared<drive::NamedMarks>();
  ViewerUi viewer;
  // Presents the player's frames; made with the first picture, kept across projects.
  std::unique_ptr<player::Screen> player_screen;
  FrameClock frame_clock;
  page_capture_view::PageCaptureView page_capture;     // the "From a page" sheet
  graphics_mode_view::GraphicsModeView graphics_mode;  // Graphics mode and typing on the picture
  canvas::CanvasUi canvas;
  std::optional<InlineEdit> field_edit;
  InspectorColumn inspector_column;
  std::optional<WordEdit> word_edit;
  ScriptCells script_cells;
  kit_editor_view::KitEditorView kit_editor;  // the Brands tab and the kit editor sheet
  kit_editor::KitUpdatePanel kit_update;
  kit_editor::KitWatch kit_watch = kit_editor::KitWatch::standard();
  auto_zoom_view::AutoZoomView auto_zoom;  // the Auto Zoom popover
  graphics_renderer::GraphicsRenderer graphics_renderer;
  render_view::BackgroundUi background;
  transcript::model_download::ModelPrompt model_prompt;
  Launch launch;
  render_view::RenderUi render_queue;
  std::vector<std::shared_ptr<const ui::Image>> retired_images;
  timeline::Screen screen;
  updater::State updater;
  account::AccountUi account;
  agent_access::AgentAccessCard agent_access;  // the Integrations page's Claude Code and agent access rows
  TakePanelState take_panel;
  std::unique_ptr<ui::StatusItem> status_item;
  std::optional<std::string> status_item_failure;  // why the last try made none, as last logged
  std::optional<KeepOutRequest> settled_keep_out;
  std::optional<std::string> route_note;
  std::optional<std::string> notice;
  create_view::CreateView creating;  // the Create panel with its fields, the agents' proposals and the alternates card
  scripts::WatchFolders watch_folders;
  settings_view::SettingsUi settings_ui;
  export_view::ExportSheet export_sheet;      // the Export sheet, its state and what it does
  cloud_link_view::CloudLinkPane cloud_link;  // the Export sheet's Cloud Link pane, its state and what it does
  agent::AgentUi agent;
  std::vector<ui::Subscription> agent_composer_subscriptions;  // the editor's hold on the composer's events
  // The Library with its tabs, sheets and online state (library_view/library_view.h).
  library_view::LibraryView library_view;
  controllers::ControllersUi controllers;
  prompter::PrompterUi prompter;
  ScriptUi script;
  bool script_list_open = false;    // the vault list opened with the script picker
  bool script_sync_wanted = false;  // a remote loaded a script: the window task brings the box in line
  scripts::ScriptLibrary scripts;
  std::optional<Instant> scripts_checked;  // the script library's last look for outside changes
  // The Recording room's devices, live feeds, monitor and permissions walk (room_state.h).
  WalkState walk;
  MonitorState monitor_state;
  LiveState live_state;
  RoomDevices room_devices;
  record::RoomKit room_kit;
  record::RecRoomUi rec_room;
  record::RecordUi record;
  State state;
  std::vector<library::LibraryEntry> entries;
  std::optional<std::filesystem::path> library_override;
  std::filesystem::path support;
  Settings settings;
  ui::FocusHandle focus;

  // The inspector's notices, caption words and styles, background list and Look again.
  // The opening whose captions are being made again in the background; none while no remake runs, so a
  // word-count change in the meantime is ignored (inspector_view/remake_captions.cpp).
  std::optional<std::uint64_t> captions_remaking;

  // Whether the speech-model card shows: the inspector draws it and the dump says so (model_card_view.cpp).
  bool model_card_shows() const;

  // Where the editor's settings keep their token, and how it makes scripts; from the surroundings.
  Surroundings surroundings;
  // The main window; none without one.
  ui::WindowHandle window;

 private:
  Editor();
  void open_word_field(const std::string& text, std::size_t index, WordKind kind, std::string clip, ui::Window* window,
                       ui::Context<Editor>& cx);
};

}  // namespace corvelin::app::editor
