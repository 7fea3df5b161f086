/*
 * Caption cards and settings are checked by flattening them to text and comparing whole lines, so
 * a row that is added, lost or moved fails a test. captions_of builds the shared project: a screen
 * clip on the first video track and the captions under test on the second, on a 1920 by 1080
 * canvas. with_preset and sized adjust a caption before it goes in. The clock format and the title
 * animations are covered here as well.
 */
#include "app/inspector/read/caption_cards.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/inspector/read/clock.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;

// A card as one line: its title and scope, then each row.
std::string line_of(const Card& card) {
  // The scope is printed only when set, so "[Line]" and "[Captions @project-wide]" differ by more
  // than their title.
  std::string out = "[" + card.title + (card.scope ? " @" + *card.scope : "") + "]";
  for (const Row& row : card.rows) {
    // The separator is written before the row's kind is known. A kind with no branch below
    // therefore leaves an empty section in the line instead of vanishing.
    out += " | ";
    if (const auto* r = std::get_if<Row::Fact>(&row.value)) out += r->label + "=" + r->value;
    if (const auto* r = std::get_if<Row::Note>(&row.value)) out += "note: " + r->text;
    if (const auto* r = std::get_if<Row::Render>(&row.value)) out += fmt::format("render {}", r->what);
    if (const auto* r = std::get_if<Row::Toggle>(&row.value))
      out += fmt::format("{} {} {}", r->field.name(), r->label, r->state);
    if (const auto* r = std::get_if<Row::Chips>(&row.value))
      out += fmt::format("{} {} chips={}", r->field.name(), r->choices.size(), r->value.value_or("-"));
    if (const auto* r = std::get_if<Row::Slider>(&row.value)) {
      // The value is shown through the slider's own format, so the expected text has 88 % where
      // the setting holds 0.88, while the limits and step are printed raw. A missing value is
      // shown as -1, which lies outside the ranges used here.
      const Slider& s = r->slider;
      out += fmt::format("{} {} {} [{}..{} by {}]", s.field.name(), s.label, s.format.show(s.value.value_or(-1)), s.min,
                         s.max, s.step);
    }
    if (const auto* r = std::get_if<Row::Stepper>(&row.value))
      out += fmt::format("{} {} {} [{}..{}]", r->field.name(), r->label, r->value.value_or(-1), r->min, r->max);
  }
  return out;
}

std::vector<std::string> lines_of(const std::vector<Card>& cards) {
  std::vector<std::string> out;
  for (const Card& card : cards) out.push_back(line_of(card));
  return out;
}

// Works on its own copy and needs a clip with text content; std::get throws for any other kind.
Clip with_preset(Clip c, std::string preset) {
  std::get<TextContent>(c.content.value).preset = std::move(preset);
  return c;
}

// Replaces the clip's video properties with fresh ones before setting y, so anything set there
// earlier is lost. A caption that doesn't pass through here is the case without a size of its own.
Clip sized(Clip c, double size, double y) {
  std::get<TextContent>(c.content.value).style.size = size;
  c.video = VideoProperties{};
  c.video->transform.position.y = y;
  return c;
}

// One word from 0 to 0.5 s is enough to make a caption count as timed.
const std::vector<TimedWord> kWords = timed({{"Hi", 0, 0.5}});

// The screen clip comes first so that finding the first caption has to pass over a clip that is
// none. With the smaller side equal to the height, the canvas factor is 1 and a caption's scale is
// simply its size divided by 45.36.
Project captions_of(std::vector<Clip> clips) {
  Project p = test_timeline::timeline({video("v1", "Screen", RippleMode::cut, {media_clip("screen", 0, 60)}),
                                       video("v2", "Captions", RippleMode::cut, std::move(clips))});
  p.settings.width = 1920;
  p.settings.height = 1080;
  return p;
}

TEST(Clock, MinutesAndHundredths) {
  struct Case {
    double seconds;
    const char* shown;
  };
  // Negative times show as zero. Rounding is to the nearest hundredth with halves going up, so
  // 0.004 s gives 0:00.00 and 0.005 s gives 0:00.01. It must happen before the split into minutes:
  // 59.999 s becomes 1:00.00, not 0:60.00.
  const Case cases[] = {{0, "0:00.00"},      {7.25, "0:07.25"},  {65.25, "1:05.25"},
                        {754.5, "12:34.50"}, {-3, "0:00.00"},    {59.999, "1:00.00"},
                        {3600, "60:00.00"},  {0.004, "0:00.00"}, {0.005, "0:00.01"}};
  for (const Case& c : cases) EXPECT_EQ(clock(sec(c.seconds)), c.shown) << c.seconds;
  // The largest Time is about 13 billion seconds, more than a 32-bit count can hold, and must
  // still print without overflowing.
  EXPECT_EQ(clock(Time{std::numeric_limits<std::int64_t>::max()}), "217861206:27.83");
}

TEST(CaptionCards, OneCaptionItsLineSeveralTheirCount) {
  // Index 0 is the single caption, and 1 to 3 are the group. The clip at 65.25 s lasts 2 s, so its
  // line ends at 67.25 s, shown as 1:07.25.
  const Project p = captions_of({caption_clip("one", 65.25, 2, "Hi", kWords), caption_clip("a", 0, 1.5, "Hi", kWords),
                                 caption_clip("b", 2, 1.5, "Hi", kWords), caption_clip("c", 4, 1.5, "Hi", kWords)});
  const Track& track = p.videoTracks[1];
  // The Found entries point into the project's track, so the project must outlive them and its
  // clips must not be moved meanwhile.
  const auto found = [&](std::vector<std::size_t> at) {
    std::vector<Found> out;
    for (std::size_t i : at) out.push_back(Found{&track.clips[i], &track, Kind::Caption});
    return out;
  };
  EXPECT_EQ(lines_of(caption_cards(found({0}))),
            (std::vector<std::string>{"[] | render 1", "[Line] | Starts=1:05.25 | Ends=1:07.25"}));
  const std::string note = "note: Their style is on the Style tab. Select one to fix its words.";
  // Three captions of 1.5 s make 4.50 s, although with the gaps between them they span 5.5 s.
  EXPECT_EQ(lines_of(caption_cards(found({1, 2, 3}))),
            (std::vector<std::string>{"[Lines] | Selected=3 | Length=0:04.50 | " + note}));
  // An empty list gets the summary card with zeros, not an empty result.
  EXPECT_EQ(lines_of(caption_cards({})), (std::vector<std::string>{"[Lines] | Selected=0 | Length=0:00.00 | " + note}));
}

TEST(CaptionCards, TheCaptionsCard) {
  // These rows are shared by the cases that have captions. None of those captions sets a size or
  // place, so the values are the defaults: scale 1, six words and 0.88.
  const std::string rows =
      " | CaptionSize Size 100 % [0.6..1.8 by 0.05] | CaptionWords Words per line 6 [1..12]"
      " | CaptionPosition Position 88 % [0.1..0.95 by 0.01]";
  const std::string untimed =
      " | note: These captions have no word timings: changing words per line makes them again from the transcript, "
      "and fixed words go back.";
  // The clip says sv-mono and the metadata says caption, so the chip in the expected card shows
  // which of the two was used.
  Project with_metadata = captions_of({with_preset(caption_clip("c1", 0, 1, "Hi", kWords), "sv-mono")});
  with_metadata.metadata["captions.preset"] = "caption";
  struct Case {
    const char* name;
    Project project;
    bool every;
    std::string card;
  };
  // The switch row appears only when every is false, with or without captions. The last case mixes
  // a timed caption with an untimed one: a single caption without word timings is enough to bring
  // the note.
  const std::vector<Case> cases = {
      {"no captions, project panel", captions_of({}), false,
       "[Captions @project-wide] | CaptionsOn Show Captions 0 | CaptionPreset 5 chips=- | note: Size, words per line "
       "and position come with the captions."},
      {"no captions, Style tab", captions_of({}), true,
       "[Captions @every caption] | CaptionPreset 5 chips=- | note: Size, words per line and position come with the "
       "captions."},
      {"timed captions", captions_of({with_preset(caption_clip("c1", 0, 1, "Hi", kWords), "sv-mono")}), false,
       "[Captions @project-wide] | CaptionsOn Show Captions 1 | CaptionPreset 5 chips=sv-mono" + rows},
      {"the metadata over the first caption's preset", with_metadata, true,
       "[Captions @every caption] | CaptionPreset 5 chips=caption" + rows},
      {"one caption without timed words",
       captions_of({caption_clip("c1", 0, 1, "Hi", kWords), text_clip("c2", 1, 1, "Hi")}), true,
       "[Captions @every caption] | CaptionPreset 5 chips=-" + rows + untimed},
  };
  for (const Case& c : cases) {
    const std::vector<Card> cards = captions_style_cards(c.project, c.every);
    // Stops the test before the card is indexed if the count is wrong.
    ASSERT_EQ(cards.size(), 1u) << c.name;
    EXPECT_EQ(line_of(cards[0]), c.card) << c.name;
  }
}

TEST(CaptionCards, SettingsStoredOrReadFromTheFirstCaption) {
  using S = format::EditCaptionsStyle;
  // Position, scale and style differ from both the defaults and the clip below, so each word of
  // the expected result reveals its source.
  format::EditCaptions stored_settings;
  stored_settings.vertical_position = 0.5;
  stored_settings.font_scale = 1.4;
  stored_settings.max_words_per_line = 3;
  stored_settings.style = S::classic;
  // On its own this clip would give mono, 0.2 and a scale of 2. The expected "on mono 0.5 1.4 3"
  // takes only the style from it.
  Project stored = captions_of({with_preset(sized(caption_clip("c1", 0, 1, "Hi", kWords), 90.72, 0.2), "sv-mono")});
  // The settings go through the real metadata writer, so the case also covers reading back what it
  // writes. Each value is dereferenced as a string and must be one.
  for (auto& [key, value] : format::sv_captions::metadata(stored_settings, 1))
    stored.metadata[key] = *value.as_string();
  // A height of 0 makes the scale 90 / 45.36 * 1 / 0, which is infinite and is discarded, while
  // the position 0.2 is still taken from the clip.
  Project zero_height = captions_of({sized(caption_clip("c1", 0, 1, "Hi", kWords), 90, 0.2)});
  zero_height.settings.height = 0;

  struct Case {
    const char* name;
    Project project;
    std::string settings;  // enabled style position scale words
  };
  // In the third case 90.72 / 45.36 gives the scale 2, and the second caption's sv-classic is
  // ignored. Words per line stays at 6 there because that setting isn't read from a clip.
  const std::vector<Case> cases = {
      {"no captions: the defaults", captions_of({}), "off backdrop 0.88 1 6"},
      {"a caption without picture or size", captions_of({caption_clip("c1", 0, 1, "Hi", kWords)}),
       "on backdrop 0.88 1 6"},
      {"the first caption's place, size and style",
       captions_of({with_preset(sized(caption_clip("c1", 0, 1, "Hi", kWords), 90.72, 0.2), "sv-mono"),
                    with_preset(caption_clip("c2", 1, 1, "Hi", kWords), "sv-classic")}),
       "on mono 0.2 2 6"},
      {"a preset that is no caption style keeps the style",
       captions_of({with_preset(caption_clip("c1", 0, 1, "Hi", kWords), "caption")}), "on backdrop 0.88 1 6"},
      {"stored settings, the caption's style over them", stored, "on mono 0.5 1.4 3"},
      {"a canvas of no height keeps the scale", zero_height, "on backdrop 0.2 1 6"},
  };
  for (const Case& c : cases) {
    const format::EditCaptions s = caption_settings(c.project);
    // fmt writes a double in its shortest exact form, so a scale of 2 reads "2" and any rounding
    // error would show as extra digits.
    EXPECT_EQ(fmt::format("{} {} {} {} {}", s.enabled ? "on" : "off", word_of(s.style), s.vertical_position,
                          s.font_scale, s.max_words_per_line),
              c.settings)
        << c.name;
  }
}

// No captions and a first caption without a preset both give no name; with two presets the first
// caption's is reported.
TEST(CaptionCards, PresetsInUseAndStyleNames) {
  EXPECT_EQ(caption_preset_in_use(captions_of({})), std::nullopt);
  EXPECT_EQ(caption_preset_in_use(captions_of({caption_clip("c1", 0, 1, "Hi", kWords)})), std::nullopt);
  EXPECT_EQ(caption_preset_in_use(captions_of({with_preset(caption_clip("c1", 0, 1, "Hi", kWords), "sv-classic"),
                                               with_preset(caption_clip("c2", 1, 1, "Hi", kWords), "caption")})),
            "sv-classic");
  std::vector<std::string> keys;
  // A choice that is switched off gets a "!", so the plain expected strings also assert that all
  // of them can be picked.
  for (const Choice& c : caption_presets()) keys.push_back(c.key + "=" + c.label + (c.off ? "!" : ""));
  EXPECT_EQ(keys, (std::vector<std::string>{"sv-highlight=Highlight", "sv-backdrop=Backdrop", "sv-mono=Mono",
                                            "sv-classic=Classic", "caption=Word caption"}));
  EXPECT_EQ(caption_style("sv-highlight"), format::EditCaptionsStyle::highlight);
  // Style names are matched with case, unlike the title presets in the next test. "caption" is a
  // valid chip but no built-in style, so it gives none.
  EXPECT_EQ(caption_style("SV-MONO"), std::nullopt);
  EXPECT_EQ(caption_style("caption"), std::nullopt);
}

TEST(CaptionCards, TitleAnimations) {
  std::vector<std::string> keys;
  for (const Choice& c : animation_choices()) keys.push_back(c.key + "=" + c.label);
  EXPECT_EQ(keys, (std::vector<std::string>{"none=None", "fade=Fade", "slideUp=Rise", "pop=Pop", "typewriter=Type"}));

  const auto shown = [](const TextAnimation& a) { return fmt::format("{} {} {}", a.in, a.out, a.duration); };
  // Only the out animation and the duration are the title's own; "pop" comes from the preset. The
  // preset alone gives pop, fade and 0.4 s, which shows that each value is overridden separately.
  TextContent own;
  own.preset = "version";
  own.animationOut = "typewriter";
  own.animationDuration = sec(1.5);
  TextContent preset;
  preset.preset = "VERSION";  // presets are found whatever the case
  // A preset name that isn't found behaves like no preset at all: both end at "none" and 0.3 s.
  TextContent unknown;
  unknown.preset = "no such preset";
  EXPECT_EQ(shown(text_animation(own)), "pop typewriter 1.5");
  EXPECT_EQ(shown(text_animation(preset)), "pop fade 0.4");
  EXPECT_EQ(shown(text_animation(unknown)), "none none 0.3");
  EXPECT_EQ(shown(text_animation(TextContent{})), "none none 0.3");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
