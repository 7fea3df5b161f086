/*
 * Holds the transcript view's state and keeps it in step with the project on show. Delivered
 * transcripts are stored first; a read then applies the word fixes, rebuilds the word list and
 * raises the generation, after which widths are measured and the layout is updated. Word positions
 * hold only for the current list, so a read finds the selection again by word key and clears or
 * range-checks other positions. Presses and selections set the anchor, focus and summary, and a
 * cut turns the selected span into an edit batch.
 */
#include "app/transcript/pane.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/timeline/quoted.h"
#include "core/json/utf8.h"
#include "core/model/project.h"

namespace corvelin::app::transcript {
namespace {

double total_seconds(const std::vector<TimeRange>& ranges) {
  double flicks = 0;
  for (const TimeRange& range : ranges) flicks += static_cast<double>(range.duration.flicks);
  return flicks / static_cast<double>(Time::per_second);
}

}  // namespace

// The pointers start at empty objects, so they can be dereferenced before the first read.
TranscriptPane::TranscriptPane()
    : words(std::make_shared<const Words>()),
      widths(std::make_shared<const std::vector<float>>()),
      layout(std::make_shared<ReadingLayout>()) {}

bool TranscriptPane::take_check(Check result) {
  const bool came = !result.transcripts.empty();
  for (Delivery& delivery : result.transcripts) {
    // A delivery without a transcript leaves the one stored earlier for that recording in place.
    if (!delivery.transcript) continue;
    transcripts[delivery.media] = std::move(delivery.transcript);
    delivered[delivery.media] = delivery.waveform_done;
  }
  result.transcripts.clear();
  check = std::move(result);
  return came;
}

void TranscriptPane::read(const Project& project) {
  const auto began = std::chrono::steady_clock::now();

  // Rebuilt from the delivered transcripts each time, so a withdrawn fix disappears and no fix is
  // applied on top of another. Recordings without fixes share the delivered transcript instead of
  // copying it.
  corrected.clear();
  for (const auto& [media_id, delivered_transcript] : transcripts) {
    const MediaItem* item = project.media_item(media_id);
    if (item != nullptr && !item->transcriptFixes.empty() && delivered_transcript)
      corrected.emplace(media_id, std::make_shared<const Transcript>(
                                      Transcript::corrected(*delivered_transcript, item->transcriptFixes)));
    else
      corrected.emplace(media_id, delivered_transcript);
  }
  words = std::make_shared<const Words>(Words::read(project, corrected));
  // Tells measure that the widths are out of date even when the new list has as many words as the
  // old one.
  ++generation;
  lane.clear();
  hover = Hover{};

  if (anchor) {
    const std::optional<std::size_t> at_anchor = words->find(*anchor);
    if (focus) {
      const std::optional<std::size_t> at_focus = words->find(*focus);
      // The words may keep their positions while their times change, so the old ranges and label
      // can't be reused.
      summary.reset();
      if (at_anchor && at_focus && selection) {
        selection.reset();  // so select recomputes against the new words
        select(*at_anchor, *at_focus, project);
      } else {
        // One end is gone, so the span is dropped. The anchor key stays, and a later shift press
        // can extend from it if its word is found.
        selection.reset();
        focus.reset();
      }
    } else {
      if (!at_anchor) anchor.reset();
      summary.reset();
      selection.reset();
    }
  }
  // A selection whose positions no longer fit the words is dropped rather than kept out of range.
  if (selection && selection->second >= words->words.size()) clear_selection();
  if (current && *current >= words->words.size()) current.reset();

  const std::chrono::duration<float, std::milli> took = std::chrono::steady_clock::now() - began;
  read_ms.push_back(took.count());
  while (read_ms.size() > max_read_samples) read_ms.pop_front();
}

void TranscriptPane::follow_preview(const std::shared_ptr<const Project>& shown, const Project& project) {
  if (shown) {
    // Compares pointers, not contents, so showing the same preview again costs no read. Holding
    // the preview also keeps its address from being reused by another project.
    if (shown == preview) return;
    preview = shown;
    read(*shown);
    return;
  }
  // The project is read again only when a preview was showing until now.
  if (!preview) return;
  preview.reset();
  read(project);
}

void TranscriptPane::press(std::optional<std::size_t> hit, bool shift, const Project& project, double x, double y) {
  if (!hit) {
    clear_selection();
    pointer.state = PressState::none;
    return;
  }
  if (shift && anchor) {
    if (const std::optional<std::size_t> from = words->find(*anchor)) {
      select(*from, *hit, project);
      // The press keeps the original anchor's position rather than the word just hit, so the
      // selection goes on from its fixed end.
      pointer = Press{*from, x, y, PressState::selecting};
      return;
    }
  }
  selection.reset();
  focus.reset();
  summary.reset();
  anchor.reset();
  // A hit past the end of the list leaves no anchor, though the press is still recorded.
  if (*hit < words->words.size()) anchor = WordKey::of(words->words[*hit]);
  pointer = Press{*hit, x, y, PressState::pressed};
}

// The anchor and focus keep the direction while the stored pair is ordered. With a = 5 and b = 3
// the selection is (3, 5), and cuts adding up to 1.24 s give the label "3 words, 1.2 s".
void TranscriptPane::select(std::size_t a, std::size_t b, const Project& project) {
  const std::size_t count = words->words.size();
  if (a >= count || b >= count) return;
  anchor = WordKey::of(words->words[a]);
  focus = WordKey::of(words->words[b]);
  const std::size_t first = std::min(a, b);
  const std::size_t last = std::max(a, b);
  // Comes after the keys are set, because selecting the same span in the other direction changes
  // them but not the pair. The cuts needn't be worked out again.
  if (summary && selection && *selection == std::pair{first, last}) return;
  selection = std::pair{first, last};
  std::vector<TimeRange> ranges = word_cuts(project, *words, corrected, WordSpan{first, last});
  const double seconds = total_seconds(ranges);
  summary =
      Summary{std::move(ranges), fmt::format("{} word{}, {:.1f} s", last - first + 1, a == b ? "" : "s", seconds)};
}

void TranscriptPane::clear_selection() {
  selection.reset();
  anchor.reset();
  focus.reset();
  summary.reset();
}

void TranscriptPane::measure(const std::function<float(char32_t)>& advance) {
  if (measured == generation && widths->size() == words->words.size()) return;
  measured = generation;
  // Filled as a new vector, so code still holding the old widths sees them unchanged.
  auto out = std::make_shared<std::vector<float>>();
  out->reserve(words->words.size());
  for (const Word& word : words->words) {
    const std::string& text = text_of(word.text);
    float width = 0;
    // Decoding moves i past one character, which is why the loop has no step of its own. The width
    // is the plain sum of the characters' advances.
    for (std::size_t i = 0; i < text.size();) width += advance(utf8::decode_next(text, i));
    out->push_back(width);
  }
  widths = std::move(out);
}

CutOutcome TranscriptPane::cut(const Project& project, std::int64_t revision) const {
  if (!selection) return std::monostate{};
  // Works the ranges out again for the project passed in rather than taking the summary's, which
  // may have been made from another one, such as a preview.
  std::vector<TimeRange> ranges = word_cuts(project, *words, corrected, WordSpan{selection->first, selection->second});
  if (ranges.empty()) return std::string("Nothing to cut there.");
  if (const Track* track = locked_in_the_way(project, ranges))
    return fmt::format("{} is locked, so those words can't be cut. Unlock it first.", track->name);
  EditBatch batch = EditBatch::create("Cut Passage", {CutRangesArgs{.ranges = std::move(ranges)}});
  // Ties the batch to the revision the caller gives.
  batch.expectedRevision = revision;
  return batch;
}

std::vector<std::string> TranscriptPane::fixed() const {
  std::vector<std::string> out;
  // Goes through the words on the timeline, so a fixed word that plays twice is listed twice.
  for (const Word& word : words->words)
    if (word.heard) out.push_back(fmt::format("{}\u2192{}", *word.heard, text_of(word.text)));
  return out;
}

std::string TranscriptPane::describe() const {
  const std::string selected =
      selection ? fmt::format("Some(({}, {}))", selection->first, selection->second) : std::string("None");
  const std::string at = current ? fmt::format("Some({})", *current) : std::string("None");
  const std::string note = Note::of(check, *words, std::nullopt).text();
  return fmt::format(
      "words {} takes {} shown {} selected {} ({}) current {} anchor {} scroll {:.0f}/{:.0f} missing {} "
      "note {} fixed [{}]",
      words->words.size(), words->takes.size(), lane.words.size(), selected, summary ? summary->label : std::string(),
      at, anchor.has_value(), scroll.offset, layout->height, words->missing.size(), timeline::quoted(note),
      fmt::join(fixed(), " "));
}

const ReadingLayout& TranscriptPane::lay_out(double width) {
  // A use count above one means someone else still holds this layout, so the update goes to a copy
  // and theirs stays as it was.
  if (layout.use_count() > 1) layout = std::make_shared<ReadingLayout>(*layout);
  // Uses the widths as they stand, so measure has to run between a read and this call.
  layout->update(*words, *widths, generation, width);
  return *layout;
}

}  // namespace corvelin::app::transcript
