#pragma once
// The model behind the kit editor sheet: one brand kit while the person edits it. It holds the version it
// started from (none for a kit never saved), a pending edit listing every change not yet saved, and a little
// sheet state. Every read works on the draft the saved version and the pending edit make together, worked out
// afresh on each call; the edits change only the pending edit and `error`. Nothing reaches the kit library
// until `save`, which writes the next version and starts over from it.
//
// A plain value: the view copies it whole before it reads from it. Used on the UI thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/kits/kit_colours.h"
#include "api/kits/kit_draft.h"
#include "api/kits/kit_edit.h"
#include "api/kits/kit_manage.h"
#include "api/kits/kit_version.h"
#include "api/voice/voice_chain_plan.h"
#include "app/kit_editor/kit_readouts.h"
#include "core/json/json.h"
#include "core/params/param_value.h"
#include "core/params/voice_chain.h"
#include "core/result.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin {
class KitLibrary;
struct Project;
}  // namespace corvelin

namespace corvelin::app::kit_editor {

// The card of the sheet that is open, in rail order.
enum class KitSection : std::uint8_t {
  colours,
  fonts,
  logos,
  backdrop,
  framing,
  captions,
  motion,
  graphics,
  delivery,
  voice,
  sound,
  direction,
};

// The open project follows the kit being edited: its name and the kit version it is on.
struct KitNotice {
  std::string project;
  std::int64_t version = 0;

  friend bool operator==(const KitNotice&, const KitNotice&) = default;
};

// Colours proposed from one of the kit's logos, waiting to be taken.
struct ColourProposal {
  std::string logo;  // the logo's file name
  kit_colours::LogoColours colours;

  friend bool operator==(const ColourProposal&, const ColourProposal&) = default;
};

struct KitEditor {
  KitEdit edit;                     // the pending changes; empty after `open` and after a save
  std::optional<KitVersion> saved;  // none for a kit never saved
  std::optional<KitNotice> notice;
  std::optional<ColourProposal> proposal;
  std::optional<std::string> error;  // the last refusal, until the next change that succeeds
  KitSection section = KitSection::colours;
  std::uint64_t motion_replays = 0;  // counted by the view; the model never reads it
  std::uint8_t view_flags = 0;       // the view's own; the model never reads or changes it

  // A new kit named with the library's free name for "New kit"; writes "corvelin-app: kit editor: new kit"
  // on standard error.
  static KitEditor create(const KitLibrary& library);
  // The kit's latest version, with the notice when the open project follows this very kit; the library's
  // message when the kit can't be read.
  static Result<KitEditor, std::string> open(const KitLibrary& library, std::string_view kit, const Project* project);

  // Writes the pending edit as the kit's next version (version 1 of a new kit), then starts over from the
  // version read back. A refusal of the library's write is also kept in `error`; a refused name check is
  // only returned.
  Result<KitEditResult, std::string> save(const KitLibrary& library);
  // The step `save` ends with: `saved` becomes the kit's latest version and the pending edit empties; false,
  // with both kept, when that version can't be read.
  bool reload(const KitLibrary& library, std::string_view kit);

  // --- Reads of the current draft; none of them changes the editor.
  // The draft of the saved version and the pending edit; else of the saved version alone; else a draft of
  // the defaults.
  KitDraft current() const;
  // What saving would change, a line each; "a new kit, {name}" for a new kit; nothing when the draft fails.
  std::vector<std::string> changes() const;
  // The sheet header's line: "new kit · v1 when saved", "v{} · saved" with nothing pending, else
  // "v{} → v{} · not saved".
  std::string version_line() const;
  std::vector<LogoItem> references() const;
  // The file names of the draft's font files, in file-list order.
  std::vector<std::string> font_files() const;
  // Text on background, as a contrast ratio; none when either is not a "#" colour.
  std::optional<double> text_contrast() const;
  // ("brand.accentBright", colour), ("brand.accentDeep", colour): the shades made from the accent, "" when
  // the token is not a colour.
  std::vector<std::pair<std::string, std::string>> made_colours() const;
  // Changes whenever previews drawn in the kit's style must be drawn again: the tokens as CSS, then
  // "font {path}" a line for each font file.
  std::string render_key() const;
  std::optional<kit_style::KitStyle> render_style() const;

  // --- Card read-outs.
  // The family the role's font token holds ("heading" for an unknown role); "" when the token is missing or
  // not a text: no built-in default is filled in.
  std::string font(std::string_view role) const;
  // The logos, main logo first, then in file-list order.
  std::vector<LogoItem> logos() const;
  std::optional<CanvasAspect> aspect() const;
  // The look's camera bubble, else the default one.
  LayoutBubble bubble() const;
  // The default layout's preset; none without one.
  std::optional<std::string> layout() const;
  // The look's screen placement, else centred at scale 1.
  ScreenPlacement screen() const;
  // The backdrop's kind ("none", "solid", "gradient", "picture") and its detail: a colour, a gradient's
  // name or its two colours ("#000000→#FFFFFF"), a picture's path; "" for none.
  std::pair<std::string_view, std::string> backdrop() const;
  // The kit's direction; an empty one when it has none.
  KitDirection direction() const;
  // The voice-chain setting: none (not set), a present empty chain (set to no chain), or a chain.
  std::optional<std::optional<VoiceChain>> voice() const;
  // The six built-in sound slots, then the person's own sounds.
  std::vector<SoundRow> sounds() const;
  std::vector<Json> presets() const;
  std::optional<KitCaptionStyle> captions() const;
  // The whole visible state of the editor on one line, for the driver's dump and tests.
  std::string describe() const;

  // --- Tokens.
  // Sets the token from typed text (trimmed; "motion.speed" as a number, a "brand." colour with "#" put in
  // front when missing) when the draft takes it; false with `error` set otherwise.
  bool set_token(std::string_view name, std::string_view text);
  // Takes the pending entry out when saving it would change nothing.
  void drop_token_if_unchanged(std::string_view name);
  // Proposes colours from the named logo into `proposal`.
  void pick_colours(std::string_view logo);

  // --- Edits of the sheet's cards. Each changes only the pending edit and `error`.
  void set_name(std::string_view name);
  void set_backdrop(const KitBackdrop& backdrop);
  // Roles "heading", "body" and "captions"; any other role changes nothing.
  void set_font(std::string_view role, std::string_view family);
  void add_font_file(std::string_view role, const std::filesystem::path& path);
  void add_logo(const std::filesystem::path& path);
  void remove_logo(std::string_view name);
  void make_main(std::string_view name);
  void use_proposal();
  void add_reference(const std::filesystem::path& path);
  void remove_reference(std::string_view name);
  void add_preset(const Json& preset);
  void remove_preset(std::size_t index);
  void set_direction(std::string_view heading, std::string_view text);
  // No value: back to the kit's default.
  void set_graphics(std::string_view name, const std::optional<ParamValue>& value);
  void set_captions_on(bool on);
  void set_caption_size(double scale);
  void set_caption_preset(std::string_view preset);
  void set_caption_position(double position);
  void set_voice_on(bool on);
  // Steps 0 to 6: auphonic, deReverb, denoise, deEss, leveler, eq, loudness.
  void patch_voice(std::size_t step, const voice_chain::StepPatch& patch);
  // "off", "aligned" (or "without-studio-voice"), "studioVoice" (or "studio-voice", "studio_voice").
  void set_auphonic(std::string_view mode);
  // "off", or a strength as people type it.
  void set_auto_step(std::size_t step, std::string_view text);
  void set_step_target(std::size_t step, double target);
  // "off", or an EQ preset.
  void set_eq(std::string_view text);
  void set_sound_file(std::string_view role, const std::filesystem::path& path);
  void set_sound_level(std::string_view role, double level);
  void remove_sound(std::string_view role);
  // The file under a role of the person's own made from its name.
  void add_own_sound(const std::filesystem::path& path);
  // The changed edit becomes the pending one when the draft takes it; else `error` says why.
  void try_sound_edit(KitEdit changed);

  friend bool operator==(const KitEditor&, const KitEditor&) = default;

 private:
  const KitVersion* base() const { return saved ? &*saved : nullptr; }
  // The file names of the saved version's logos and reference stills; none for a new kit.
  std::vector<std::string> saved_logo_names() const;
  std::vector<std::string> saved_reference_names() const;
  // The try step every checked edit goes through; whether the changed edit was taken.
  bool try_edit(KitEdit changed);
  // The current caption style, else the style captions start from.
  KitCaptionStyle caption_style() const;
  void set_caption_style(KitCaptionStyle style);
};

}  // namespace corvelin::app::kit_editor
