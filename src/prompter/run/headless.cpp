/*
 * Runs the prompter without a window: a loop takes messages from the channel, feeds the model and
 * sends its state out at intervals. As no text is drawn, headless_layout and headless_word_map
 * work out positions from character counts and fixed row sizes, and both are redone when the
 * model's generation changes. In each pass messages come first, then the layout, the step and the
 * report, so a report reflects what has just arrived.
 */
#include "prompter/run/headless.h"

#include <algorithm>
#include <cmath>

#include "core/host_clock.h"
#include "core/text/text_lines.h"
#include "core/voice/foundation_words.h"

namespace corvelin::prompter {

namespace {

constexpr double kWaitSeconds = 0.02;

// Unicode scalar values of well-formed UTF-8: every byte but the continuation bytes.
std::size_t characters(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An empty line still takes a row: its 0 is raised to 1. A line that fills a row exactly takes
// one, and a single character more makes two.
double rows(std::size_t count) { return std::max(std::ceil(static_cast<double>(count) / kHeadlessRowCharacters), 1.0); }

struct TextLine {
  std::size_t start = 0;  // byte offset in the joined text
  double y = 0;
};

}  // namespace

ScrollLayout headless_layout(const std::vector<std::string>& chapters, const PrompterLook& look) {
  ScrollLayout layout;
  const double top = look.cuePosition * kHeadlessViewport;
  double height = 0;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i > 0) height += kHeadlessChapterGap;
    layout.chapter_tops.push_back(top + height);
    double chapter_rows = 0;
    for (const std::string_view line : lines_of(chapters[i])) chapter_rows += rows(characters(line));
    height += std::max(chapter_rows, 1.0) * kHeadlessRowHeight;
  }
  // With the viewport's height added, the furthest scroll, content less viewport, equals the
  // height of the text itself.
  layout.content_height = chapters.empty() ? kHeadlessViewport : kHeadlessViewport + height;
  layout.viewport_height = kHeadlessViewport;
  return layout;
}

std::vector<WordMapEntry> headless_word_map(const std::vector<std::string>& chapters) {
  std::string joined;
  std::vector<TextLine> lines;
  double y = 0;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i > 0) {
      joined += '\n';
      y += kHeadlessChapterGap;
    }
    // Every piece between line feeds is a line, an empty last one too; a carriage return stays in its line.
    std::string_view rest = chapters[i];
    for (;;) {
      const std::size_t feed = rest.find('\n');
      const std::string_view piece = rest.substr(0, feed);
      lines.push_back(TextLine{joined.size() + static_cast<std::size_t>(piece.data() - chapters[i].data()), y});
      y += rows(characters(piece)) * kHeadlessRowHeight;
      if (feed == std::string_view::npos) break;
      rest.remove_prefix(feed + 1);
    }
    // Appended only now, because the line starts above add the piece's offset to joined.size(),
    // which must still be the length before this chapter.
    joined += chapters[i];
  }

  std::vector<WordMapEntry> entries;
  const auto words = voice::foundation_words(joined);
  entries.reserve(words.size());
  // Words come in text order, so the line and the characters counted from its start only ever move forwards.
  std::size_t line = 0;
  std::size_t counted_to = lines.empty() ? 0 : lines.front().start;
  std::size_t counted = 0;
  for (const auto& word : words) {
    while (line + 1 < lines.size() && lines[line + 1].start <= word.start) {
      ++line;
      counted_to = lines[line].start;
      counted = 0;
    }
    counted += characters(std::string_view(joined).substr(counted_to, word.start - counted_to));
    counted_to = word.start;
    // Rounded down, as `counted` is the number of characters before the word: after exactly one
    // full row the word starts row 1, counting from 0.
    const double row = std::floor(static_cast<double>(counted) / kHeadlessRowCharacters);
    entries.push_back(WordMapEntry{word.start, word.end, lines[line].y + row * kHeadlessRowHeight, kHeadlessRowHeight});
  }
  return PrompterWordMap::create(std::move(entries)).entries();
}

double report_interval(const PrompterModel& model) {
  if (model.playing || model.counting_down()) return 0.033;
  // `||` binds tighter than `?:`, so either flag gives the short interval.
  return model.manual || model.voice_on ? 0.033 : 0.1;
}

void run_headless(InboundReceiver& inbound, HeadlessRun run) {
  const auto clock = run.clock ? run.clock : std::function<double()>(&host_seconds);
  const auto report = run.report ? run.report : std::function<void(const FromPrompter&)>(&tell_app);
  const double start = clock();
  auto since_start = [&] { return clock() - start; };

  report(FromPrompter{FromPrompter::Hello{run.pid, std::nullopt, false, run.video}});
  PrompterModel model = PrompterModel::defaults();
  // Set back by the slowest interval, so the first pass already reports.
  double last_report = since_start() - 0.1;
  std::optional<std::uint64_t> laid_out;

  for (;;) {
    if (run.exit_after && since_start() >= *run.exit_after) return;
    // Applies one item; false when the loop must stop.
    auto take = [&](Inbound item) {
      if (item.ended()) return false;
      return model.apply(*item.message, since_start());
    };
    auto received = inbound.receive_for(kWaitSeconds);
    if (received.closed) return;
    if (received.value) {
      if (!take(std::move(*received.value))) return;
      for (;;) {
        // Empties the channel without waiting, so a burst of messages costs one layout and one
        // step.
        auto more = inbound.receive_for(0);
        if (more.closed) return;
        if (!more.value) break;
        if (!take(std::move(*more.value))) return;
      }
    }
    // An empty `laid_out` equals no generation, so the first pass lays out even without a script.
    if (laid_out != model.generation) {
      laid_out = model.generation;
      model.update_layout(headless_layout(model.chapters, model.look));
      // headless_word_map has already been through create; doing it again changes nothing, as the
      // ys start at 0 and never fall.
      model.set_word_map(PrompterWordMap::create(headless_word_map(model.chapters)));
    }
    const double now = since_start();
    model.step(now);
    if (now - last_report >= report_interval(model)) {
      last_report = now;
      report(model.state(now));
    }
  }
}

}  // namespace corvelin::prompter
