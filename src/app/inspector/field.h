#pragma once
// What an inspector row changes (Field), and the small values some fields carry: a graphic template's
// controls (TemplateControl), a crop edge, a layout pane's framing, the brand-kit property a value can
// follow. A field is a one-byte word plus, for eleven words, a payload; it is copied into every row and
// compared structurally. Its text id and the element ids made from it are in field_id.cpp.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/inspector/grade_control.h"
#include "app/inspector/sound_control.h"

namespace corvelin {
enum class LayoutSource;
namespace graphic_templates {
enum class StyleSlot;
}
}  // namespace corvelin

namespace corvelin::app::inspector {

using StyleSlot = graphic_templates::StyleSlot;

enum class Edge : std::uint8_t { Left, Top, Right, Bottom };
enum class Framing : std::uint8_t { Corners, Border, BorderColour, Shadow };

// The brand-kit property a value can follow. Only Template carries a slot; every other property keeps
// the first slot, so two properties compare by what they are.
struct KitProp {
  enum Word : std::uint8_t {
    CardAccent,
    CardBackground,
    CardFont,
    TextColour,
    TextBox,
    TextFont,
    Template,
    TemplateSpeed,
    TemplateMotion,
    GlowColour,
  };
  Word word = CardAccent;
  StyleSlot slot{};

  constexpr KitProp() = default;
  constexpr KitProp(Word w) : word(w) {}
  static constexpr KitProp of_template(StyleSlot s) {
    KitProp p(Template);
    p.slot = s;
    return p;
  }

  // Whether the property is a font family (the card's and a title's font, a template's heading and body
  // slots) rather than a colour, a speed or a move.
  bool font() const;
  // The kit token the property reads ("brand.accent", "type.heading", "motion.speed"...).
  std::string_view token() const;
  // The step label of putting the property back on the kit: "Use Kit Colour", "Use Kit Font",
  // "Use Kit Speed" or "Use Kit Motion".
  std::string_view step() const;
  // "CardAccent", "Template(Accent)"
  std::string debug() const;

  friend bool operator==(const KitProp&, const KitProp&) = default;
};

// A control of a graphic template's variables. Numbers are template field numbers (`field`) and entries
// of a list field (`item`).
struct TemplateControl {
  // Moves an entry of a list one place up or down. As the first case it has no member initializers, which
  // would keep the variant from being default-made (zeroed) inside this class.
  struct MoveItem {
    std::uint8_t field;
    std::uint8_t item;
    bool up;
    friend bool operator==(const MoveItem&, const MoveItem&) = default;
  };
  // The template field at that index.
  struct Field {
    std::uint8_t field = 0;
    friend bool operator==(const Field&, const Field&) = default;
  };
  // One entry of a list field.
  struct Item {
    std::uint8_t field = 0;
    std::uint8_t item = 0;
    friend bool operator==(const Item&, const Item&) = default;
  };
  struct AddItem {
    std::uint8_t field = 0;
    friend bool operator==(const AddItem&, const AddItem&) = default;
  };
  struct RemoveItem {
    std::uint8_t field = 0;
    std::uint8_t item = 0;
    friend bool operator==(const RemoveItem&, const RemoveItem&) = default;
  };
  struct Style {
    StyleSlot slot{};
    friend bool operator==(const Style&, const Style&) = default;
  };
  struct MotionIn {
    friend bool operator==(const MotionIn&, const MotionIn&) = default;
  };
  struct MotionOut {
    friend bool operator==(const MotionOut&, const MotionOut&) = default;
  };
  struct Speed {
    friend bool operator==(const Speed&, const Speed&) = default;
  };
  struct Length {
    friend bool operator==(const Length&, const Length&) = default;
  };
  std::variant<MoveItem, Field, Item, AddItem, RemoveItem, Style, MotionIn, MotionOut, Speed, Length> value;

  // "tpl-field-0", "tpl-item-1-0", "tpl-up-1-2", "tpl-style-heading", "tpl-motion-in", "tpl-length"...
  std::string id() const;

  friend bool operator==(const TemplateControl&, const TemplateControl&) = default;
};

// The field words in declaration order; the written word is the enumerator's name.
// clang-format off
#define CORVELIN_INSPECTOR_FIELD_WORDS(X)                                                                             \
  X(ScenePreset) X(Aspect) X(Reframe) X(Padding) X(BackdropKind) X(BackdropGradient) X(BackdropColour)               \
  X(BackdropBlur) X(DefaultLayout) X(PointerSize) X(PointerHidesWhenIdle) X(ClickRipples) X(RippleColour)            \
  X(MotionBlur) X(FollowPointer) X(FadeIn) X(FadeOut) X(Item) X(BubbleShape) X(BubbleSize) X(BubbleMirror)           \
  X(BubbleVisible) X(ScreenScale) X(LoudnessMode) X(LoudnessTarget) X(SpeechLevel) X(CaptionsOn) X(CaptionPreset)    \
  X(CaptionSize) X(CaptionWords) X(CaptionPosition) X(Gain) X(Mute) X(SoundFadeIn) X(SoundFadeOut) X(TrackLevel)     \
  X(TrackMute) X(Crop) X(Scale) X(PositionX) X(PositionY) X(Opacity) X(Placement) X(PictureFadeIn)                   \
  X(PictureFadeOut) X(Motion) X(TextBody) X(TextPreset) X(Font) X(TextSize) X(TextColour) X(TextBox)                 \
  X(AnimationIn) X(AnimationOut) X(AnimationDuration) X(CardNumber) X(CardTitle) X(CardSubtitle) X(CardKicker)       \
  X(CardTotal) X(CardCursor) X(CardFont) X(CardAccent) X(CardBackground) X(KitFollow) X(Visual) X(Depth) X(Blend)    \
  X(Loop) X(GlowOn) X(GlowStrength) X(GlowSize) X(GlowColour) X(SpotlightOn) X(SpotlightAmount)                     \
  X(SpotlightSoftness) X(SpotlightBlur) X(CameraMove) X(CameraMoveDirection) X(CameraMoveStrength) X(Template)       \
  X(PlaceTemplate) X(ZoomLevel) X(ZoomFollows) X(ZoomX) X(ZoomY) X(ZoomPane) X(RampIn) X(RampOut) X(RemoveZoom)      \
  X(ShowInLayout) X(VisualTrack) X(RegionPreset) X(TransitionStyle) X(TransitionDuration) X(RemoveRegion)            \
  X(EffectOn) X(EffectRemove) X(EffectAmount) X(Grade) X(Sound) X(Reveal) X(MatteModel) X(HevcExtensions)           \
  X(LookAgain) X(SaveTemplate)
// clang-format on

// One editable property. A plain word converts to a field (`Field f = Field::Scale;`); the eleven words
// with a payload are made by their named constructors, and a bare payload word gets its first payload.
struct Field {
#define CORVELIN_INSPECTOR_FIELD_ENUMERATOR(name) name,
  enum Word : std::uint8_t { CORVELIN_INSPECTOR_FIELD_WORDS(CORVELIN_INSPECTOR_FIELD_ENUMERATOR) };
#undef CORVELIN_INSPECTOR_FIELD_ENUMERATOR
  static constexpr std::size_t word_count = SaveTemplate + 1;

  // The layout pane (screen, camera or visual) and which of its framing settings an `Item` changes.
  struct Pane {
    LayoutSource source{};
    Framing framing = Framing::Corners;
    friend bool operator==(const Pane&, const Pane&) = default;
  };
  // An effect of the clip's picture (`sound` false) or sound effects, by its place in the list.
  struct Effect {
    bool sound = false;
    std::uint8_t index = 0;
    friend bool operator==(const Effect&, const Effect&) = default;
  };
  // One numeric parameter of such an effect, by its place among the effect's ranged parameters.
  struct EffectParam {
    bool sound = false;
    std::uint8_t index = 0;
    std::uint8_t param = 0;
    friend bool operator==(const EffectParam&, const EffectParam&) = default;
  };
  // Visual and PlaceTemplate carry a one-byte number; EffectOn and EffectRemove share Effect.
  using Payload = std::variant<std::monostate, Pane, Edge, KitProp, std::uint8_t, TemplateControl, Effect, EffectParam,
                               colour::Grade, sound::SoundControl>;

  Word word = ScenePreset;
  Payload payload;

  Field() = default;
  Field(Word w);

  static Field item(LayoutSource source, Framing framing);
  static Field crop(Edge edge);
  static Field kit_follow(KitProp prop);
  static Field visual(std::uint8_t n);
  static Field template_control(TemplateControl control);
  static Field place_template(std::uint8_t n);
  static Field effect_on(bool sound, std::uint8_t index);
  static Field effect_remove(bool sound, std::uint8_t index);
  static Field effect_amount(bool sound, std::uint8_t index, std::uint8_t param);
  static Field grade(colour::Grade control);
  static Field sound(sound::SoundControl control);

  // The word's own name, and the debug form: the name, and for a payload its values in parentheses
  // separated by ", " ("Item(Screen, Corners)", "EffectAmount(false, 1, 0)").
  std::string_view name() const;
  std::string debug() const;
  // The stable text id: the grade or sound control's mark, "place-template-{}", "KitFollow-tpl-{}" for
  // the template kit properties, the template control's id, else the debug form without spaces and commas.
  std::string id() const;
  // Element ids: "value-{id}", "action-{id}", "slider-{id}" (the grade and sound controls their own way).
  std::string value_mark() const;
  std::string action_mark() const;
  std::string slider_mark() const;

  friend bool operator==(const Field&, const Field&) = default;
};

}  // namespace corvelin::app::inspector
