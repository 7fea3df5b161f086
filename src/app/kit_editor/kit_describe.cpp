// The kit editor's one line for the driver's dump: every card's read-out in the sheet's order, so a script
// checks what the cards show.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_rows.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/timeline/quoted.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/kit/kit_tokens.h"
#include "core/params/voice_chain_words.h"

namespace corvelin::app::kit_editor {
namespace {

std::string comma_joined(const std::vector<std::string>& items) { return fmt::format("{}", fmt::join(items, ",")); }

}  // namespace

std::string KitEditor::describe() const {
  const KitDraft draft = current();
  const std::optional<double> contrast = text_contrast();

  std::vector<std::string> logo_items;
  // The star marks the main logo, so two logos read as "mark.png*,word.png".
  for (const LogoItem& item : logos()) logo_items.push_back(item.main ? item.name + "*" : item.name);

  const auto [backdrop_kind, backdrop_detail] = backdrop();
  const LayoutBubble camera = bubble();

  std::string caption_text = "unset";
  if (const std::optional<KitCaptionStyle> style = captions()) {
    caption_text = fmt::format("{} {} {}", style->preset, message_number_text(style->fontScale),
                               message_number_text(style->verticalPosition));
  }

  std::vector<std::string> preset_names;
  for (const Json& preset : presets()) preset_names.push_back(kits::preset_name(preset));

  // Two layers: an empty outer value prints "unset", while a setting of no chain is present and
  // goes to `voice_chain::describe` like a real chain.
  const std::optional<std::optional<VoiceChain>> chain = voice();

  std::vector<std::string> sound_items;
  for (const SoundRow& row : sounds()) {
    // Slots without a file are skipped, so a kit with no sounds prints "sounds []" instead of its
    // empty built-in slots.
    if (!row.file) continue;
    // Role, file and level, as in "bed=bed.m4a@-18"; the star comes from the row's own `changed`
    // flag.
    sound_items.push_back(
        fmt::format("{}={}@{}{}", row.role, *row.file, display_double_text(row.level), row.changed ? "*" : ""));
  }

  std::vector<std::string> direction_items;
  for (const KitDirectionSection& section : direction().sections())
    direction_items.push_back(fmt::format("{}={}", section.heading, timeline::quoted(section.text)));

  std::vector<std::string> reference_items;
  // Here the star means the still was added, unlike the logo list, where it marks the main one.
  for (const LogoItem& item : references()) reference_items.push_back(item.added ? item.name + "*" : item.name);

  std::string proposal_text = "-";
  if (proposal) {
    const kit_colours::LogoColours& c = proposal->colours;
    proposal_text =
        fmt::format("{}:{},{},{},{}:{:.2f}", proposal->logo, c.accent, c.background, c.surface, c.text, c.contrast);
  }
  const std::string notice_text = notice ? fmt::format("{}@v{}", notice->project, notice->version) : "-";
  // A pending name wins even when it is empty, so the line shows what was typed and not the saved
  // name behind it.
  const std::string name = edit.name ? *edit.name : saved ? saved->manifest.name : std::string();

  // Arguments fill the placeholders by position alone, so a new read-out needs its argument at the
  // same place in the list. The backdrop detail brings its own leading space, which keeps
  // "backdrop none bubble" free of a double space. A kit never saved counts as dirty even with an
  // empty edit.
  const std::string line = fmt::format(
      "editor {} section {} name {} {} dirty {} accent {} background {} surface {} text {} contrast {} heading {} "
      "body {} captions-font {} logos [{}] backdrop {}{} bubble {} {} {} {} screen {} layout {} aspect {} captions "
      "{} motion {} {} graphics [{}] presets [{}] voice {} sounds [{}] direction [{}] references [{}] proposal {} "
      "notice {} error {}",
      saved ? saved->manifest.id : std::string("new"), section_entry(section).key, timeline::quoted(name),
      version_line(), !saved || !edit.is_empty() ? "true" : "false", token_text(draft.tokens, "brand.accent"),
      token_text(draft.tokens, "brand.background"), token_text(draft.tokens, "brand.surface"),
      token_text(draft.tokens, "brand.text"), contrast ? fmt::format("{:.2f}", *contrast) : std::string(),
      timeline::quoted(font("heading")), timeline::quoted(font("body")), timeline::quoted(font("captions")),
      comma_joined(logo_items), backdrop_kind, backdrop_detail.empty() ? std::string() : " " + backdrop_detail,
      camera.visible ? "shown" : "hidden", bubble_corner(camera.center), word_of(camera.shape),
      message_number_text(camera.relativeHeight), message_number_text(screen().scale), layout().value_or("scene"),
      aspect() ? word_of(*aspect()) : std::string_view("project"), caption_text,
      token_text(draft.tokens, "motion.speed"), token_text(draft.tokens, "motion.ease"),
      describe_graphics(Tokens{draft.tokens}), comma_joined(preset_names),
      chain ? voice_chain::describe(*chain) : std::string("unset"), comma_joined(sound_items),
      comma_joined(direction_items), comma_joined(reference_items), proposal_text, notice_text,
      timeline::quoted(error.value_or("")));
  // Logo, preset and sound names went in without `quoted`, so the finished line passes through
  // here as a whole. A line break inside a preset name then shows as a backslash and an "n", and
  // the dump stays on one line.
  return bare_text(line);
}

}  // namespace corvelin::app::kit_editor
