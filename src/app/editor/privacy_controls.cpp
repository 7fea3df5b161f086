// The Privacy page's controls, and turning a switch: saved through the privacy switches, said on standard
// error and in the status line when it can't be, and kept in line with the updater's daily check.

#include "app/editor/privacy_controls.h"

#include <utility>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/privacy/privacy_words.h"
#include "app/settings_view/settings_widgets.h"
#include "core/log/log.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

namespace {

// One width for the information column of each service's row, whatever the length of its lines.
constexpr float kPrivacyInfoWidth = 330;

ui::Div privacy_info_line(std::string text) {
  return ui::div().text_size(11).line_height(15.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(std::move(text)));
}

}  // namespace

// Gives two or three lines in a fixed order: hosts, then when it goes online or that it isn't in
// this version, then the Off line if the entry has one. privacy_row_control relies on the hosts
// coming first.
std::vector<std::string> privacy_info_lines(const online::Entry& entry) {
  std::vector<std::string> lines{privacy::host_words(entry)};
  if (entry.in_this_version) {
    lines.push_back(
        fmt::format("{}: {}", entry.only_when_asked ? online::kOnlyWhenYouAsk : online::kOnItsOwn, entry.when));
  } else {
    lines.emplace_back(online::kNotInThisVersion);
  }
  if (!entry.when_off.empty()) lines.push_back(fmt::format("Off: {}", entry.when_off));
  return lines;
}

// A key is "pv-" and the service's own key: "pv-updateChecks" looks up "updateChecks" and names
// its switch "set-pv-updateChecks". An unknown service or another prefix gives no control.
std::optional<ui::Div> privacy_row_control(std::string_view key, const online::Switches& switches,
                                           const std::shared_ptr<controls::NamedMarks>& marks,
                                           const AttachSwitch& attach) {
  // These two rows have fixed words and no switch, so they are answered before the rest of the key
  // is looked up as a service.
  if (key == "pv-controllers") return settings_view::status_text("This computer and your network only", false);
  if (key == "pv-agent") return settings_view::status_text("Not the app's", false);
  if (!key.starts_with("pv-")) return std::nullopt;
  const std::optional<online::Online> service = online::from_key(key.substr(3));
  if (!service) return std::nullopt;
  const online::Entry& entry = online::entry(*service);

  ui::Div info = ui::div().w(kPrivacyInfoWidth).flex().flex_col().gap(3);
  const std::vector<std::string> lines = privacy_info_lines(entry);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ui::Div line = privacy_info_line(lines[i]);
    if (i == 0) line.font_family("Sometype Mono");
    info.child(std::move(line));
  }
  ui::Div control = ui::div().flex().flex_row().items_center().gap(12);
  if (entry.in_this_version) {
    const bool on = switches.is_on(*service);
    ui::Div toggle = settings_view::switch_row(fmt::format("set-{}", key), on, marks);
    // The default attach is empty, and calling an empty std::function throws, so it is tested
    // first. It gets the state just drawn, which the click later turns round.
    if (attach) attach(toggle, *service, on);
    control.child(std::move(toggle));
  } else {
    control.child(settings_view::status_text("Later", false));
  }
  return ui::div().flex().flex_row().items_center().gap(12).child(std::move(info)).child(std::move(control));
}

// The click keeps a weak handle on the editor and the state that was drawn, and ends in
// privacy_switch. A key without a control becomes an empty div, so the caller gets an element
// either way.
ui::AnyElement Editor::privacy_control(std::string_view key, ui::Context<Editor>& cx) {
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  std::optional<ui::Div> control =
      privacy_row_control(key, online::current(), marks, [&](ui::Div& toggle, online::Online service, bool shown) {
        toggle.on_click(on_editor<ui::ClickEvent>(
            weak,
            [service, shown](Editor& e, ui::Window&, ui::Context<Editor>& c) { e.privacy_switch(service, shown, c); }));
      });
  return control ? ui::AnyElement(std::move(*control)) : ui::AnyElement(ui::div());
}

// Saves the opposite of what the switch showed and not of what is stored now. If a switch drawn as
// on is clicked twice before a redraw, both clicks save off.
void Editor::privacy_switch(online::Online service, bool shown, ui::Context<Editor>& cx) {
  const auto saved = online::set(service, !shown);
  if (!saved) {
    const std::string why = saved.error().message;
    log::plain_line(fmt::format("corvelin-app: privacy: couldn't save the switch: {}", why));
    // The status line belongs to an open project's timeline; with none open the failure is said on
    // standard error alone.
    if (OpenProject* open = state.open_project()) {
      open->timeline.say(fmt::format("Couldn't save the Privacy switch: {}", why), cx.app().dispatcher().now());
    }
  } else {
    // shown is the state before the click, so a switch that showed on is now off.
    log::plain_line(fmt::format("corvelin-app: privacy: {} {}", online::key(service), shown ? "off" : "on"));
  }
  if (service == online::Online::update_checks) {
    // Asked afresh instead of taken from shown, because this runs after a failed save too, when
    // the stored switch hasn't moved.
    const bool allowed = online::check(online::Online::update_checks).has_value();
    // A true answer means an updater should be started now, as when checks come back on and none
    // is running.
    if (updater.privacy_changed(allowed, [](std::string_view line) { log::plain_line(line); })) updater_start(cx);
  }
  // Needed after a failure as well, so the row is drawn again from the stored switches.
  cx.notify();
}

}  // namespace corvelin::app::editor
