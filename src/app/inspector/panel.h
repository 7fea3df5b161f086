#pragma once
// The inspector's panel: what the current selection offers, as a plain value of tabs and cards, each card
// a titled list of rows, each editable row naming the one Field it changes. Readers build a panel from a
// project snapshot and copy in everything a row shows, so a panel stays good while the project changes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/inspector/colour_rows.h"
#include "app/inspector/field.h"
#include "app/inspector/loudness_view.h"
#include "app/inspector/slider.h"
#include "app/inspector/targets.h"

namespace corvelin::app::inspector {

// What a panel shows.
enum class Kind : std::uint8_t {
  Project,
  Camera,
  Screen,
  Video,
  Graphic,
  Text,
  Caption,
  Sound,
  Zoom,
  Layout,
  Mixed,
  Colour,
  Mix,
};
// The kind's name as the read-out writes it ("Project", "Mixed").
std::string_view kind_name(Kind kind);

enum class Tab : std::uint8_t {
  Project,
  Info,
  Video,
  Audio,
  Caption,
  Style,
  Text,
  Animation,
  Zoom,
  Layout,
  Common,
  Grade,
  Takes,
  Sound,
  Clip,
};
// The tab's title ("Project", "Animation").
std::string_view tab_title(Tab tab);

// Another clip of a single clip's link group.
struct LinkChip {
  std::string clip;
  std::string track;     // the name of the track that holds it
  bool current = false;  // the focused clip, in a panel that is not Mixed
  friend bool operator==(const LinkChip&, const LinkChip&) = default;
};

// The heading above the cards.
struct Head {
  std::string title;
  std::string subtitle;
  std::vector<LinkChip> chips;
  std::uint32_t accent = 0;  // 0xRRGGBB
  bool common = false;       // the panel shows what several clips have in common
  friend bool operator==(const Head&, const Head&) = default;
};

// A value a segmented control or chip row offers: the key the field takes and the label shown. An `off`
// choice is shown but cannot be picked (a font choice uses it to mark the app's own families).
struct Choice {
  std::string key;
  std::string label;
  bool off = false;

  static Choice create(std::string_view key, std::string_view label);

  friend bool operator==(const Choice&, const Choice&) = default;
};

struct Swatch {
  std::string hex;  // "#RRGGBB"
  std::string label;
  std::optional<std::uint32_t> second;  // 0xRRGGBB: drawn as a gradient from the first colour to this
  std::uint32_t rgb = 0;                // the first colour as 0xRRGGBB
  friend bool operator==(const Swatch&, const Swatch&) = default;
};

// One pane of a layout tile's picture, in fractions of the tile's frame.
struct TilePane {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  bool camera = false;  // shows the camera
  bool shaped = false;  // takes the bubble's shape
  friend bool operator==(const TilePane&, const TilePane&) = default;
};

// A layout arrangement offered as a picture.
struct Tile {
  std::string key;
  std::string label;
  std::vector<TilePane> panes;
  bool unavailable = false;  // the project's tracks cannot show it
  friend bool operator==(const Tile&, const Tile&) = default;
};

// Whether a value follows the brand kit, as a kit line shows it.
struct KitMark {
  std::optional<std::string> shown;  // the kit token's value as shown; none: the kit does not have it
  bool follows_kit = false;          // the project follows a kit
  std::uint8_t state = 0;            // 0 own, 1 follows, 2 some targets follow
  KitProp prop;

  // "Own colour", "Some follow the kit", "From kit: Accent #E34611", "From kit: Speed (not in the kit: the
  // default)"...
  std::string words() const;

  friend bool operator==(const KitMark&, const KitMark&) = default;
};

// One row of a card. Its kind chooses the control; a `value` of none means the targets disagree.
struct Row {
  struct Slider {
    inspector::Slider slider;
    friend bool operator==(const Slider&, const Slider&) = default;
  };
  struct Segmented {
    std::vector<Choice> choices;
    std::optional<std::string> note;   // shown with the control
    std::optional<std::string> value;  // the chosen key
    Field field;
    bool disabled = false;
    friend bool operator==(const Segmented&, const Segmented&) = default;
  };
  struct Toggle {
    std::string label;
    Field field;
    bool disabled = false;
    std::uint8_t state = 0;  // 0 off, 1 on, 2 mixed (drawn off)
    friend bool operator==(const Toggle&, const Toggle&) = default;
  };
  struct Swatches {
    std::string label;
    std::vector<Swatch> swatches;
    std::optional<std::string> value;  // "#RRGGBB"
    Field field;
    bool typed = false;  // a colour can be typed too
    friend bool operator==(const Swatches&, const Swatches&) = default;
  };
  struct Tiles {
    std::vector<Tile> tiles;
    std::optional<std::string> value;  // the chosen tile's key
    Field field;
    friend bool operator==(const Tiles&, const Tiles&) = default;
  };
  struct Chips {
    std::vector<Choice> choices;
    std::optional<std::string> value;
    Field field;
    friend bool operator==(const Chips&, const Chips&) = default;
  };
  struct Stepper {
    std::optional<std::int64_t> value;
    std::string label;
    Field field;
    std::int64_t min = 0;
    std::int64_t max = 0;
    friend bool operator==(const Stepper&, const Stepper&) = default;
  };
  struct Font {
    std::string label;
    std::string defaults;              // the family shown for an empty value
    std::optional<std::string> value;  // the family name
    Field field;
    friend bool operator==(const Font&, const Font&) = default;
  };
  struct Text {
    std::string label;
    std::optional<std::string> value;
    Field field;
    bool slash_breaks = false;  // a typed "/" starts a new line
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Fact {
    std::string label;
    std::string value;
    friend bool operator==(const Fact&, const Fact&) = default;
  };
  struct Action {
    std::string label;
    std::optional<std::string> value;  // sent with the press (a file's path to reveal)
    Field field;
    friend bool operator==(const Action&, const Action&) = default;
  };
  struct Note {
    std::string text;
    bool shown = false;  // a line of its own under a control too, where a note is otherwise the control's tip
    friend bool operator==(const Note&, const Note&) = default;
  };
  // Content the view makes itself: 3 the graphics render status of the targets, 2 the graphics renderer
  // add-on card, 1 the caption's words, 0 an empty block.
  struct Render {
    std::uint8_t what = 0;
    friend bool operator==(const Render&, const Render&) = default;
  };
  struct Looks {
    std::vector<colour::LookTile> tiles;
    std::optional<std::string> chosen;  // the selected tile's key
    friend bool operator==(const Looks&, const Looks&) = default;
  };
  struct Wheels {
    std::vector<colour::WheelView> wheels;
    friend bool operator==(const Wheels&, const Wheels&) = default;
  };
  struct Mixer {
    std::vector<colour::MixerChip> chips;
    std::size_t selected = 0;  // the open chip
    friend bool operator==(const Mixer&, const Mixer&) = default;
  };
  struct Take {
    colour::TakeRow take;
    friend bool operator==(const Take&, const Take&) = default;
  };
  struct CopyTo {
    std::vector<colour::TakeRow> takes;
    friend bool operator==(const CopyTo&, const CopyTo&) = default;
  };
  struct Loudness {
    sound::LoudnessView reading;
    friend bool operator==(const Loudness&, const Loudness&) = default;
  };
  // Hold to hear; inactive when disabled.
  struct Hold {
    std::string label;
    Field field;
    bool disabled = false;
    friend bool operator==(const Hold&, const Hold&) = default;
  };
  struct Kit {
    KitMark mark;
    friend bool operator==(const Kit&, const Kit&) = default;
  };
  // The items of a template's list field, headed "{label} · {detail}"; each item can move and go, and the
  // add button sends Template of AddItem with `list`.
  struct List {
    std::string label;
    std::string detail;
    std::vector<std::string> items;
    std::string add_label;
    bool can_add = false;
    bool can_remove = false;
    std::uint8_t list = 0;  // the template field number
    friend bool operator==(const List&, const List&) = default;
  };

  std::variant<Slider, Segmented, Toggle, Swatches, Tiles, Chips, Stepper, Font, Text, Fact, Action, Note, Render,
               Looks, Wheels, Mixer, Take, CopyTo, Loudness, Hold, Kit, List>
      value;

  static Row fact(std::string_view label, std::string_view value);

  friend bool operator==(const Row&, const Row&) = default;
};

// A header switch in a card's title line.
struct CardSwitch {
  std::string text;
  bool clickable = false;
  bool on = false;
  friend bool operator==(const CardSwitch&, const CardSwitch&) = default;
};

struct Card {
  std::string title;  // may be empty
  std::vector<Row> rows;
  std::optional<std::string> scope;  // the card's scope id
  std::optional<CardSwitch> switch_;
  std::optional<colour::SectionHead> head;  // a grade section's card

  // A card with a scope id and no header switch.
  static Card scoped(std::string_view title, std::string_view scope, std::vector<Row> rows);

  friend bool operator==(const Card&, const Card&) = default;
};

struct Panel {
  std::vector<Tab> tabs;  // in display order
  std::vector<Card> cards;
  Targets targets;
  std::optional<Head> head;
  std::optional<std::string> locked;  // the notice when the selection sits on locked tracks
  Kind kind = Kind::Project;
  Tab tab = Tab::Project;  // the open tab

  // The slider that edits the field, in card and row order: a slider row's, or the level slider of the
  // first wheel of a wheels row with that field; null when none. Borrowed from the panel.
  const Slider* slider(const Field& field) const;

  // The panel as one line for the scripted driver: "{kind}/{tab} targets {n}[ locked]", then an item for
  // each row that has one, card by card, joined with "; ".
  std::string describe() const;
};

}  // namespace corvelin::app::inspector
