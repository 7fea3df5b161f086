// The Sound section: the kit's sounds in their three groups, a row each with its file, play, file and
// remove buttons and its level slider, the button that adds an effect of the person's own, and the note on
// where the sounds go. A sound's play button previews it as a project would play it: a one-clip project
// made ready in the background and played through the viewer's own player until its end, another click,
// another sound, its Remove or the sheet's closing.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor/kit_sound_preview.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "app/player/player.h"
#include "core/kit/kit.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

namespace fs = std::filesystem;
using kit_editor::SoundRow;

constexpr std::string_view kSoundNote =
    "A new project made from this kit gets the intro sting at its head. The outro, the bed and the effects wait in "
    "the Library's Brand blocks (Kit sounds) to drop in; agents can place them too.";

ui::AnyElement sound_button(std::string label, const std::string& id,
                            std::function<void(KitEditorView&, KitEditorHost&)> callback, KitEditorHost& host) {
  return kit_task_button(std::move(label), id, std::move(callback), host);
}

void play_clicked(KitEditorView& e, const std::string& key, const fs::path& path, KitEditorHost& host) {
  if (!kit_editor::play_click(e.brands, key, path)) return;
  e.kit_sound_play(path, key, e.brands.sound->generation, host);
}

ui::AnyElement kit_sound_row(KitEditorView& e, const SoundRow& row, KitEditorHost& host) {
  const kit_editor::SoundFileText file = kit_editor::sound_file_text(row);
  ui::Div line = ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(5)
                     .child(row_label(row.label))
                     .child(ui::div().flex_1().min_w(0).child(ui::text(file.text).truncate().text_size(12).text_colour(
                         ui::rgb(file.none ? 0x8A8A8A : 0xEDEDED))));
  const std::string key = row.role;
  if (row.path) {
    line.child(sound_button(
        std::string(kit_editor::play_label(e.brands.sound, key)), fmt::format("kit-sound-play-{}", key),
        [key, path = *row.path](KitEditorView& v, KitEditorHost& h) { play_clicked(v, key, path, h); }, host));
  }
  line.child(sound_button(
      row.file ? "Replace…" : "Add file…", fmt::format("kit-sound-file-{}", key),
      [key](KitEditorView& v, KitEditorHost& h) {
        v.kit_choose_file(
            "Choose Sound", [key](kit_editor::KitEditor& kit, const fs::path& path) { kit.set_sound_file(key, path); },
            h);
      },
      host));
  if (row.file) {
    line.child(sound_button(
        "Remove", fmt::format("kit-sound-remove-{}", key),
        [key](KitEditorView& v, KitEditorHost&) {
          // The sound stops before it goes.
          kit_editor::stop_preview_of(v.brands, key);
          if (v.brands.sheet) v.brands.sheet->remove_sound(key);
        },
        host));
  }
  ui::Div box = ui::div().flex().flex_col().gap(6).padding(9).rounded(8).bg(ui::rgb(0x171717)).child(std::move(line));
  if (row.file) {
    auto setter = std::make_shared<const std::function<void(kit_editor::KitEditor&, double)>>(
        [key](kit_editor::KitEditor& kit, double level) { kit.set_sound_level(key, level); });
    box.child(e.kit_bar(fmt::format("sound-{}", key), std::string(kit_editor::level_label(key)), level_words(row.level),
                        std::move(setter), row.level, kit_editor::kSoundLevelLow, kit_editor::kSoundLevelHigh, host));
  }
  return ui::AnyElement(std::move(box));
}

// Makes the sound ready off the UI thread, plays it when it is still wanted, and drops it at its end.
ui::Task<void> sound_task(KitReach reach, ui::App& app, fs::path path, std::string key, std::uint64_t serial) {
  // Named before it is awaited: GCC 12 destroys a capturing lambda made inside the await twice.
  auto work = app.background().spawn([path] { return kit_editor::sound_preview(path); });
  Result<render::BuiltComposition, std::string> made = co_await std::move(work);
  double seconds = 0;
  bool playing = false;
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    // A preview that moved on drops the result without a word.
    if (!kit_editor::preview_current(e.brands, key, serial)) return;
    if (!made) {
      kit_editor::preview_failed(e.brands, key, made.error());
      host.notify();
      return;
    }
    seconds = made->duration.seconds();
    auto player = std::make_shared<player::Player>(
        player::Player::make(std::move(*made), 0, player::viewer_sound(host.viewer_sound())));
    player->transport().play();
    std::fputs(fmt::format("corvelin-app: kit sound: playing {} ({:.2f} s)\n", key, seconds).c_str(), stderr);
    e.brands.sound->player = std::move(player);
    playing = true;
    host.notify();
  });
  if (!playing) co_return;
  co_await app.background().timer(ui::Delay::from_seconds(seconds + 0.25));
  (void)reach.update([&](KitEditorView& e, KitEditorHost& host) {
    kit_editor::preview_ended(e.brands, serial);
    host.notify();
  });
}

}  // namespace

ui::AnyElement KitEditorView::kit_sound(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  if (!brands.sheet) return ui::AnyElement(ui::div());
  const std::vector<SoundRow> rows = sheet.sounds();
  ui::Div column = ui::div().flex().flex_col().gap(6);
  for (const kit_editor::SoundGroup& group : kit_editor::kSoundGroups) {
    column.child(group_head(group.title));
    for (const SoundRow& row : rows)
      if (kit_editor::sound_kind(row.role) == group.kind) column.child(kit_sound_row(*this, row, host));
  }
  column.child(ui::div().flex().flex_row().child(sound_button(
      "Add an effect of your own…", "kit-sound-add-own",
      [](KitEditorView& v, KitEditorHost& h) {
        v.kit_choose_file(
            "Add Sound", [](kit_editor::KitEditor& kit, const fs::path& path) { kit.add_own_sound(path); }, h);
      },
      host)));
  column.child(small_label(std::string(kSoundNote)));
  return ui::AnyElement(std::move(column));
}

void KitEditorView::kit_sound_play(std::filesystem::path path, std::string key, std::uint64_t serial,
                                   KitEditorHost& host) {
  spawn(host, [path = std::move(path), key = std::move(key), serial](KitReach reach, ui::App& app) mutable {
    return sound_task(std::move(reach), app, std::move(path), std::move(key), serial);
  });
}

}  // namespace corvelin::app::kit_editor_view
