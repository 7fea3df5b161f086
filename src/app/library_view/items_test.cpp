/*
 * Checks the Library's list rules as plain functions, with no window or open project. Most tests
 * walk a table of inputs and expected results, and print the input or kind when a case fails. The
 * speech tests build transcripts whose word times equal word positions, so a hit's time tells
 * which word matched. The thumbnail test builds a small project and a frame strip in memory; its
 * paths are only compared, never opened.
 */
#include "app/library_view/items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/timeline/lane_media.h"
#include "app/transcript/words.h"
#include "core/model/project.h"

namespace corvelin::app::library_view {
namespace {

using library_tabs::Item;
using library_tabs::ItemKind;

// The text goes behind a shared pointer because that is how a transcript word holds it. Each word
// lasts a tenth of a second, though the search reads only its start.
transcript::Word said_word(std::string text, double seconds) {
  transcript::Word w;
  w.text = std::make_shared<const std::string>(std::move(text));
  w.start = Time::from_seconds(seconds);
  w.end = Time::from_seconds(seconds + 0.1);
  return w;
}

// Word i starts at second i, which lets the tests below read a hit's time as an index.
std::vector<transcript::Word> said_words(const std::vector<std::string>& texts) {
  std::vector<transcript::Word> words;
  for (std::size_t i = 0; i < texts.size(); ++i) words.push_back(said_word(texts[i], static_cast<double>(i)));
  return words;
}

TEST(LibraryItems, MarkTurnsTheIdsColonsIntoUnderscores) {
  EXPECT_EQ(mark("apply", "take:ab12"), "apply-take_ab12");
  EXPECT_EQ(mark("item", "take:ab:cd"), "item-take_ab_cd");
  EXPECT_EQ(mark("in:sert", "x"), "in:sert-x");  // the prefix is the caller's own
  EXPECT_EQ(mark("said", ""), "said-");
}

// The accent in "e\xCC\x81" is dropped because a combining mark is neither a letter nor a number,
// yet the dot after the "i" of "İstanbul" stays: it arises from lower-casing, after the filter has
// run. The stray byte 0xFF vanishes without taking its neighbours along. Its literal is split in
// two because a hex escape would otherwise take "ab" as further digits.
TEST(LibraryItems, CleanWordKeepsLettersAndDigitsLowerCased) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"World!", "world"},
               {"Hello,", "hello"},
               {"1,000", "1000"},
               {"...", ""},
               {"İstanbul", "i\xCC\x87stanbul"},
               {"Straße", "straße"},
               {"ΣΟΦΊΑ", "σοφία"},
               {"e\xCC\x81", "e"},
               {"مرحبا؟", "مرحبا"},
               {"Ⅻ", "ⅻ"},
               {"\xFF"
                "ab",
                "ab"}};
  for (const Case& c : cases) EXPECT_EQ(clean_word(c.in), c.out) << c.in;
}

// "Hello," is word 5 and "world!" word 6, far enough from both ends for a full four words on each
// side. "so" is word 0, so its snippet has nothing before it. "world nine" finds nothing although
// both words occur, since they aren't neighbours.
TEST(LibraryItems, SaidHitsMatchWholeWordsThenAPrefix) {
  const std::vector<transcript::Word> talk =
      said_words({"So", "one", "two", "three", "four", "Hello,", "world!", "five", "six", "seven", "eight", "nine"});
  struct Case {
    const char* query;
    std::vector<std::string> snippets;
  } cases[] = {
      {"h", {}},    // one letter
      {" h ", {}},  // one letter among spaces
      {"..", {}},   // two characters of punctuation clean to one empty word: it matches every word's start
      {"hello wor", {"one two three four Hello, world! five six seven eight"}},
      {"HELLO", {"one two three four Hello, world! five six seven"}},
      {"so", {"So one two three four"}},
      {"hello xyz", {}},
      {"world nine", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const SaidHit& hit : said_hits(talk, c.query)) got.push_back(hit.snippet);
    // This case is checked by count alone, so the empty list in its table row is never compared.
    // All 12 words match, which is below the limit of 30.
    if (std::string_view(c.query) == "..") {
      EXPECT_EQ(got.size(), talk.size()) << c.query;
      continue;
    }
    EXPECT_EQ(got, c.snippets) << c.query;
  }
  const std::vector<SaidHit> hits = said_hits(talk, "hello wor");
  ASSERT_EQ(hits.size(), 1u);
  // The time is that of "Hello,", the first matched word at index 5, not of the snippet's first
  // word "one".
  EXPECT_EQ(hits[0].at, Time::from_seconds(5));
}

TEST(LibraryItems, SaidHitsStopAtThirtyInOrderAndMayOverlap) {
  // Forty equal words would give forty hits, so the limit has to cut the list; the times 0 to 29
  // then show that the earliest are kept.
  std::vector<std::string> texts(40, "again");
  const std::vector<SaidHit> hits = said_hits(said_words(texts), "again");
  ASSERT_EQ(hits.size(), kMostSaidHits);
  for (std::size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].at, Time::from_seconds(static_cast<double>(i)));
  const std::vector<SaidHit> pairs = said_hits(said_words({"a", "a", "a"}), "a a");
  // The pairs start at words 0 and 1 and share the middle word.
  EXPECT_EQ(pairs.size(), 2u);
  // A long word and a long transcript are only scanned.
  EXPECT_TRUE(said_hits(said_words({std::string(2000, 'x')}), std::string(2001, 'x')).empty());
}

// The strip is filed under the movie's id only, so a picture for another item can't come from it.
TEST(LibraryItems, ThumbnailIsTheImageOrAFrameAThirdIn) {
  Project project;
  MediaItem sound = MediaItem::with_id("med_sound", "mic.wav", MediaKind::audio, MediaRole::other);
  sound.hasAudio = true;
  MediaItem movie = MediaItem::with_id("med_movie", "cam.mov", MediaKind::video, MediaRole::other);
  movie.hasVideo = true;
  MediaItem image = MediaItem::with_id("med_image", "shots/still.png", MediaKind::image, MediaRole::other);
  MediaItem absolute = MediaItem::with_id("med_abs", "/pictures/a.jpg", MediaKind::image, MediaRole::other);
  project.media = {sound, movie, image, absolute};
  timeline::LaneMedia lanes;
  auto strip = std::make_shared<timeline::Thumbnails>();
  // Each frame's path is its own index, so the result shows which one was picked: 9 / 3 gives "3".
  for (int i = 0; i < 9; ++i) strip->files.push_back(std::make_shared<const std::filesystem::path>(std::to_string(i)));
  lanes.thumbnails["med_movie"] = strip;
  const std::filesystem::path root = "/projects/Talk";
  // Finding the project folder asks the system, so only a relative image path asks for it.
  int asked = 0;
  const std::function<std::filesystem::path()> folder = [&] {
    ++asked;
    return root;
  };

  // Only the kind is set, because `thumbnail` reads nothing else of the item.
  const auto of = [](ItemKind::Value kind) {
    Item item;
    item.kind = ItemKind{std::move(kind)};
    return item;
  };
  EXPECT_EQ(thumbnail(of(ItemKind::Take{{"med_sound"}}), lanes, project, folder), std::nullopt);
  // The sound comes first in the take and is passed over for lacking video, so the movie's strip
  // supplies the frame.
  EXPECT_EQ(thumbnail(of(ItemKind::Take{{"med_sound", "med_movie"}}), lanes, project, folder),
            std::filesystem::path("3"));
  EXPECT_EQ(thumbnail(of(ItemKind::File{"med_image"}), lanes, project, folder), root / "shots/still.png");
  EXPECT_EQ(thumbnail(of(ItemKind::File{"med_abs"}), lanes, project, folder), std::filesystem::path("/pictures/a.jpg"));
  EXPECT_EQ(thumbnail(of(ItemKind::File{"med_missing"}), lanes, project, folder), std::nullopt);
  EXPECT_EQ(thumbnail(of(ItemKind::Sound{"x"}), lanes, project, folder), std::nullopt);
  // A strip without frames, or with a missing one, gives nothing.
  lanes.thumbnails["med_movie"] = std::make_shared<timeline::Thumbnails>();
  EXPECT_EQ(thumbnail(of(ItemKind::File{"med_movie"}), lanes, project, folder), std::nullopt);
  auto gap = std::make_shared<timeline::Thumbnails>();
  gap->files = {nullptr};
  lanes.thumbnails["med_movie"] = gap;
  EXPECT_EQ(thumbnail(of(ItemKind::File{"med_movie"}), lanes, project, folder), std::nullopt);
  // Only "shots/still.png" is relative, so of all the calls above just that one asked for the
  // folder.
  EXPECT_EQ(asked, 1);
}

TEST(LibraryItems, EachKindCarriesItsButtons) {
  using Buttons = std::vector<RowButton>;
  // The lists are compared in order, so swapping Place and Insert would fail as well.
  const Buttons place_insert{{"place", "Place", true, false}, {"insert", "Insert", false, true}};
  const Buttons apply{{"apply", "Apply", true, false}};
  struct Case {
    // Default-made kinds are enough, since the rules look only at which alternative is held and
    // not at its contents. A new kind needs its own row here, as nothing checks that the table is
    // complete.
    ItemKind::Value kind;
    Buttons buttons;
    bool drags;
    bool double_inserts;
  } cases[] = {
      {ItemKind::Take{}, {{"insert", "Insert", true, true}}, false, true},
      {ItemKind::File{}, place_insert, true, false},
      {ItemKind::Title{}, place_insert, true, false},
      {ItemKind::CaptionStyle{}, apply, false, true},
      {ItemKind::Effect{}, apply, false, true},
      {ItemKind::Transition{}, apply, false, true},
      {ItemKind::SectionCard{}, place_insert, true, false},
      {ItemKind::Sound{}, place_insert, true, false},
      {ItemKind::KitSound{}, place_insert, true, false},
      {ItemKind::Template{}, place_insert, true, false},
      {ItemKind::Overlay{}, place_insert, true, false},
      {ItemKind::Light{}, apply, false, true},
      {ItemKind::CameraMove{}, apply, false, true},
  };
  for (const Case& c : cases) {
    const ItemKind kind{c.kind};
    // On failure the kind is named by its position in the variant.
    EXPECT_EQ(row_buttons(kind), c.buttons) << c.kind.index();
    EXPECT_EQ(draggable(kind), c.drags) << c.kind.index();
    EXPECT_EQ(row_double_click_inserts(kind), c.double_inserts) << c.kind.index();
  }
}

// Spaces or a tab alone count as no query, so the tab's own note appears; " q " still holds a
// letter after trimming and gives the search note, whatever the tab.
TEST(LibraryItems, EmptyNotesFollowTheTabAndTheQuery) {
  using library_tabs::Tab;
  struct Case {
    Tab tab;
    const char* sub;
    const char* query;
    const char* note;
  } cases[] = {
      {Tab::Audio, "Music", "  ", "No music in this project yet. Import a file."},
      {Tab::Audio, "SFX", "", "No sounds in this project yet. Import a file."},
      {Tab::Audio, "SFX", "zzz", "Nothing matches."},
      {Tab::Media, "All", "\t", "Nothing here yet. Import a file."},
      {Tab::Text, "Titles", " q ", "Nothing matches."},
  };
  for (const Case& c : cases) EXPECT_EQ(empty_note(c.tab, c.sub, c.query), c.note) << c.sub << "|" << c.query;
}

TEST(LibraryItems, ATransitionShowsItsLengthOnce) {
  Item item;
  item.length = 0.5;
  item.detail = "0.5 s";
  EXPECT_EQ(written_length(0.5), "0.5 s");
  EXPECT_EQ(tile_detail(item), std::nullopt);
  item.detail = "Cross-fade";
  EXPECT_EQ(tile_detail(item), "Cross-fade");
  // Without a length there is nothing for the detail to repeat, so the same "0.5 s" that was
  // hidden above is now kept.
  item.length.reset();
  item.detail = "0.5 s";
  EXPECT_EQ(tile_detail(item), "0.5 s");
}

}  // namespace
}  // namespace corvelin::app::library_view
