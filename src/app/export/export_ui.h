#pragma once
// The Export sheet's state in the editor, made once when the editor starts and kept for its whole life: the
// sheet model with the remembered choices, the sheet's text inputs and their change subscriptions, whether a
// run is shown instead of the choices, the staggered reveal of the check rows and what the slow reads last
// brought (the encoders, the thumbnail). A project closing resets what belongs to that project; the choices
// stay, as they stay in the settings file.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/export_model/checks.h"
#include "app/export_model/run_texts.h"
#include "app/export_model/sheet.h"
#include "app/timeline/before_frame.h"
#include "ui/core/entity.h"
#include "ui/core/subscription.h"
#include "ui/elements/scroll.h"
#include "ui/text_input/text_input.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::ui {
class Image;
}

namespace corvelin::app::exporting {

using SharedImage = std::shared_ptr<const ui::Image>;

// One of the sheet's text inputs with the subscription that follows its text.
struct FieldSlot {
  ui::Entity<ui::TextInput> input;
  ui::Subscription subscription;
};

// The scrolling areas of the sheet, each keeping its place between draws.
enum class SheetScroll : std::uint8_t { presets = 0, settings = 1, checks = 2, batch = 3, description = 4 };

// What the background reads call that tests replace: the encoder probe and the frame maker.
using FrameMaker = std::function<decltype(timeline::before_frame)>;
struct ReadSeams {
  EncoderProbe probe;
  FrameMaker frame;
};

struct ExportUi {
  ExportSheet sheet;

  // The file-name input, and the placeholder last given to it.
  std::optional<FieldSlot> name_input;
  std::string shown_placeholder;
  std::optional<FieldSlot> target_input;
  std::optional<FieldSlot> preset_name_input;
  std::array<ui::ScrollHandle, 5> scrolls;

  // The run of the last export started from the sheet is shown instead of the choices; it has ended; when
  // the sheet first saw a one-file run done.
  bool run_shown = false;
  bool run_ended = true;
  std::optional<Instant> ended_at;
  run::CheckReveal reveal;
  // The checks last evaluated, with the key of what they were evaluated from.
  std::optional<std::pair<std::uint64_t, std::vector<Check>>> checks_cache;
  // The revision at which the person chose to export the agent edits as they are.
  std::optional<std::int64_t> accepted_review;
  // The video description's fold, and the text its Copy button last copied.
  bool description_open = false;
  std::optional<std::string> copied_description;

  // The encoder probe was started since the sheet last opened; one probe is in flight, and another was
  // asked for meanwhile (it starts when this one answers, so openings never pile probes up).
  bool availability_asked = false;
  bool probe_running = false;
  bool probe_again = false;

  // The frame of the edit the sheet shows; the (revision, playhead in tenths of a second) it is, or is being,
  // rendered for; a render is in flight. Replaced frames wait on `retired_images` until the window's next
  // draw lets their textures go.
  SharedImage thumbnail;
  std::optional<std::pair<std::int64_t, std::int64_t>> thumb_key;
  bool thumb_busy = false;
  std::vector<SharedImage> retired_images;

  Instant created{};
  ReadSeams reads;

  // The sheet with the remembered choices (options that no longer read are left out with one line on
  // standard error, and the file is left as it is), the person's presets from `presets_folder`, the
  // machine's encoder probe and the review bar's frame maker.
  static ExportUi create(const Settings& settings, const std::filesystem::path& presets_folder);

  // What a project closing takes away: the sheet closes, the name typed, the file picked, the ticks, the
  // chapters, the naming and its inputs, the shown run, the checks and the thumbnail (retired) go.
  void project_closed();
  // Ends preset naming: no naming, no message under the row, no preset-name input.
  void end_naming();
  // What the sheet shows now (sheet_body), noting that the run it shows has ended: a batch with its
  // ending, or one file done (from when it was first seen so) or failed.
  run::Body follow_run(const QueueView& view, Instant now);
};

// What the sheet shows: the choices while no run is shown or the queue is empty; a batch for several jobs;
// for one job its result once done or failed, the choices again once it was cancelled, else its progress.
run::Body sheet_body(const QueueView& view, bool run_shown);

}  // namespace corvelin::app::exporting
