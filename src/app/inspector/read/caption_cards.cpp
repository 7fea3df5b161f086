/*
 * Reads caption clips and the project's stored caption look into cards, choices and settings,
 * without changing the project. The first caption clip stands for all of them: it decides whether
 * there are captions, and it supplies the style, position and size where nothing stored takes
 * precedence. captions_style_cards draws its sliders from caption_settings and its selected chip
 * from the metadata or caption_preset_in_use. text_animation works separately, on the content of a
 * single title.
 */
#include "app/inspector/read/caption_cards.h"

#include <cmath>

#include "app/inspector/caption_edits.h"
#include "app/inspector/read/clock.h"
#include "app/inspector/read/rows.h"
#include "app/transcript/captions.h"
#include "core/kit/title_presets.h"
#include "core/model/project.h"
#include "format/sv/sv_captions.h"

namespace corvelin::app::inspector::read {
namespace {

// The size an earlier product's caption style is drawn at on a square canvas, at scale 1.
constexpr double kCaptionSize = 45.36;
constexpr double kDefaultPosition = 0.88;
constexpr double kDefaultAnimation = 0.3;

// Returns a reference, so the empty answer has to be a static that outlives the call. Any other
// result points into the clip and is valid only as long as the clip is.
const std::optional<std::string>& preset_of(const Clip& clip) {
  static const std::optional<std::string> none;
  const TextContent* text = clip.content.as_text();
  return text ? text->preset : none;
}

Row note(std::string text) { return Row{Row::Note{std::move(text)}}; }

}  // namespace

std::vector<Card> caption_cards(const std::vector<Found>& captions) {
  if (captions.size() == 1) {
    const Clip& clip = *captions.front().clip;
    Card words{.title = {}, .rows = {Row{Row::Render{1}}}, .scope = {}, .switch_ = {}, .head = {}};
    Card line{.title = "Line",
              .rows = {Row::fact("Starts", clock(clip.start)), Row::fact("Ends", clock(end_of(clip)))},
              .scope = {},
              .switch_ = {},
              .head = {}};
    return {std::move(words), std::move(line)};
  }
  // Durations are summed, so gaps between captions don't count and overlaps count twice. An empty
  // list also comes here and shows 0 selected with no length.
  Time length;
  for (const Found& found : captions) length += found.clip->duration;
  return {Card{.title = "Lines",
               .rows = {Row::fact("Selected", std::to_string(captions.size())), Row::fact("Length", clock(length)),
                        note("Their style is on the Style tab. Select one to fix its words.")},
               .scope = {},
               .switch_ = {},
               .head = {}}};
}

std::vector<Card> captions_style_cards(const Project& project, bool every) {
  const bool has_captions = transcript::first_caption(project.videoTracks) != nullptr;
  const format::EditCaptions settings = caption_settings(project);
  std::optional<std::string> in_use;
  // A name in the metadata wins over the first caption's preset, even when the two differ.
  if (const auto stored = project.metadata.find("captions.preset"); stored != project.metadata.end()) {
    in_use = stored->second;
  } else {
    in_use = caption_preset_in_use(project);
  }

  std::vector<Row> rows;
  if (!every) {
    rows.push_back(Row{Row::Toggle{.label = "Show Captions",
                                   .field = Field::CaptionsOn,
                                   .disabled = false,
                                   .state = std::uint8_t(has_captions ? 1 : 0)}});
  }
  // The chips are offered without captions too, while the size, words and position rows need an
  // existing caption.
  rows.push_back(Row{Row::Chips{.choices = caption_presets(), .value = in_use, .field = Field::CaptionPreset}});
  if (has_captions) {
    rows.push_back(slider("Size", Field::CaptionSize, settings.font_scale, 0.6, 1.8, 0.05, Format{Format::Percent{0}}));
    rows.push_back(Row{Row::Stepper{.value = settings.max_words_per_line,
                                    .label = "Words per line",
                                    .field = Field::CaptionWords,
                                    .min = 1,
                                    .max = 12}});
    rows.push_back(slider("Position", Field::CaptionPosition, settings.vertical_position, 0.1, 0.95, 0.01,
                          Format{Format::Percent{0}}));
    if (!edit::captions_are_timed(project)) {
      rows.push_back(
          note("These captions have no word timings: changing words per line makes them again from the transcript, "
               "and fixed words go back."));
    }
  } else {
    rows.push_back(note("Size, words per line and position come with the captions."));
  }
  std::vector<Card> out;
  out.push_back(Card::scoped("Captions", every ? "every caption" : "project-wide", std::move(rows)));
  return out;
}

// Three layers in a fixed order: stored settings or the defaults, then the first caption's style
// over either, then its position and size only when nothing was stored.
format::EditCaptions caption_settings(const Project& project) {
  const std::optional<format::EditCaptions> stored = format::sv_captions::settings(project);
  format::EditCaptions settings = stored.value_or(format::EditCaptions{});
  const Clip* first = transcript::first_caption(project.videoTracks);
  // Overwrites whatever a stored value said, so enabled follows the clips actually present.
  settings.enabled = first != nullptr;
  if (!first) return settings;
  // A preset that is no built-in style, such as "caption", leaves the style from the layer below.
  if (const auto& name = preset_of(*first); name)
    if (const auto style = caption_style(*name)) settings.style = *style;
  // Stored position and scale must survive, so the clip's own are not read past this point.
  if (stored) return settings;

  settings.vertical_position = first->video ? first->video->transform.position.y : kDefaultPosition;
  const TextContent* text = first->content.as_text();
  if (text && text->style.size) {
    const std::int64_t width = project.settings.width;
    const std::int64_t height = project.settings.height;
    const std::int64_t smaller = std::min(width, height);
    // The size is scaled by the canvas's smaller side and then divided by its height. At 1920 by
    // 1080 a size of 90.72 gives 90.72 / 45.36 * 1080 / 1080 = 2; at 1080 by 1920 the same size
    // gives 1.125.
    const double m = smaller < 2 ? 1.0 : static_cast<double>(smaller);
    // A canvas of no height gives no scale to read; the style's own size is the best guess then.
    const double scale = *text->style.size / kCaptionSize * m / static_cast<double>(height);
    // A floating-point division by a zero height gives infinity or NaN, which is kept out of the
    // settings; the scale then stays at its default.
    if (std::isfinite(scale)) settings.font_scale = scale;
  }
  return settings;
}

// The keys are preset names as clips carry them, so they must match what preset_of returns for a
// chip to show as chosen.
std::vector<Choice> caption_presets() {
  return {Choice::create("sv-highlight", "Highlight"), Choice::create("sv-backdrop", "Backdrop"),
          Choice::create("sv-mono", "Mono"), Choice::create("sv-classic", "Classic"),
          Choice::create("caption", "Word caption")};
}

// Later captions aren't looked at, so a project with mixed presets reports that of the first.
std::optional<std::string> caption_preset_in_use(const Project& project) {
  const Clip* first = transcript::first_caption(project.videoTracks);
  return first ? preset_of(*first) : std::nullopt;
}

// Searches the enum's values for the one whose preset id equals the name exactly; case matters.
std::optional<format::EditCaptionsStyle> caption_style(std::string_view name) {
  for (const auto& word : EnumWords<format::EditCaptionsStyle>::words)
    if (format::sv_captions::preset_id(word.value) == name) return word.value;
  return std::nullopt;
}

std::vector<Choice> animation_choices() {
  return {Choice::create("none", "None"), Choice::create("fade", "Fade"), Choice::create("slideUp", "Rise"),
          Choice::create("pop", "Pop"), Choice::create("typewriter", "Type")};
}

// Each of the three values falls back by itself, so a title can take its in animation from the
// preset and its out animation from its own setting.
TextAnimation text_animation(const TextContent& text) {
  const std::optional<TitlePreset> preset = title_presets::preset(text.preset);
  // An explicit "none" on the title is a value and beats the preset. The pointer is null when no
  // preset was found, and a preset that leaves the animation unset also ends at "none".
  const auto name = [](const std::optional<std::string>& own, const std::optional<std::string>* presets) {
    if (own) return *own;
    if (presets && *presets) return **presets;
    return std::string("none");
  };
  TextAnimation out;
  out.in = name(text.animationIn, preset ? &preset->animationIn : nullptr);
  out.out = name(text.animationOut, preset ? &preset->animationOut : nullptr);
  if (text.animationDuration) {
    out.duration = text.animationDuration->seconds();
  } else {
    out.duration = preset ? preset->animationDuration.seconds() : kDefaultAnimation;
  }
  return out;
}

}  // namespace corvelin::app::inspector::read
