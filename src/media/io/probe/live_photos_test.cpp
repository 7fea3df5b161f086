/*
 * Tests pairing from its parts up to the whole. Keys, candidate order and the motion-clip test are
 * checked on plain values; after that, Library puts real files in a scratch folder next to a
 * matching item list and runs pair on them. Files matter there because content identifiers are
 * read from disk, whereas duration, video and alpha come from the items and can be set freely.
 */
#include "media/io/probe/live_photos.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/testing/checkout.h"
#include "media/analysis/thumbnails.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::av {
namespace {

using platform::testing::ScratchFolder;

const std::string kMedia = checkout::testdata().string() + "/media/";

TEST(LivePhotos, Keys) {
  EXPECT_EQ(live_photos::key("Photos/IMG_0001.HEIC"), "photos/img_0001");
  EXPECT_EQ(live_photos::key("Photos/IMG_0001.mov"), live_photos::key("photos/img_0001.HEIC"));
  // Both become "café": the first by composing e with the accent and lower-casing, the second by
  // lower-casing the composed capital.
  EXPECT_EQ(live_photos::key("Cafe\u0301.MOV"), live_photos::key("CAF\u00c9.heic"));
  // Equal file names in different folders must not share a key.
  EXPECT_NE(live_photos::key("a/IMG_3.MOV"), live_photos::key("b/IMG_3.MOV"));
}

TEST(LivePhotos, CandidatesByRankThenPosition) {
  const std::vector<std::string> paths = {"IMG_2.JPG",  "IMG_2.mov", "IMG_2.HEIC", "IMG_2.jpeg", "IMG_1.MOV",
                                          "IMG_1.heif", "IMG_4.mp4", "IMG_4.heic", "IMG_2.MOV",  "IMG_5.heic"};
  using P = std::pair<std::size_t, std::size_t>;
  // img_1 sorts before img_2 although it comes later in the list. IMG_4 is absent because mp4
  // isn't a movie extension for pairing, and IMG_5 because it has no movie.
  EXPECT_EQ(live_photos::candidates(paths), (std::vector<P>{{5, 4},  // img_1
                                                            {2, 1},
                                                            {0, 1},
                                                            {3, 1},  // img_2's first movie: heic, jpg, jpeg
                                                            {2, 8},
                                                            {0, 8},
                                                            {3, 8}}));  // its second movie
}

TEST(LivePhotos, MotionClipTest) {
  struct Case {
    std::optional<double> seconds;
    const char* movie_identifier;  // none when null
    bool has_video;
    std::optional<bool> has_alpha;
    const char* still_identifier;
    bool paired;
  };
  const std::optional<bool> no = false, unknown = std::nullopt;
  // The first row matches despite letter case; the second is refused although its 2 s would pass
  // the duration test. In the others at least one identifier is missing, so duration, video and
  // alpha decide: 5 s is still accepted, 6 s, 0 s and an unknown length are not, and unknown alpha
  // does no harm.
  const Case cases[] = {
      {2, "abc-DEF", true, no, "ABC-def", true}, {2, "abc", true, no, "abd", false},
      {3, nullptr, true, no, "abc", true},       {3, "abc", true, unknown, nullptr, true},
      {5, nullptr, true, no, nullptr, true},     {6, nullptr, true, no, nullptr, false},
      {0, nullptr, true, no, nullptr, false},    {std::nullopt, nullptr, true, no, nullptr, false},
      {3, nullptr, false, no, nullptr, false},   {3, nullptr, true, true, nullptr, false},
  };
  // Turns a null literal into an absent identifier, which differs from an empty one.
  const auto text = [](const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; };
  for (const Case& c : cases) {
    MotionClipFacts movie;
    movie.duration_seconds = c.seconds;
    movie.content_identifier = text(c.movie_identifier);
    movie.has_video = c.has_video;
    movie.has_alpha = c.has_alpha;
    EXPECT_EQ(live_photos::is_motion_clip(movie, text(c.still_identifier)), c.paired)
        << c.seconds.value_or(-1) << " " << (c.movie_identifier ? c.movie_identifier : "-");
  }
}

// A folder of stills and movies: movies are copies of a fixture movie (with or without a content identifier),
// stills small JPEGs (with or without one in an Apple maker note).
struct Library {
  ScratchFolder folder{"live-photos"};
  std::vector<MediaItem> items;

  // The bytes are JPEG whatever extension the path has; the extension matters only to the pairing
  // order.
  void still(const std::string& path, const std::optional<std::string>& identifier = std::nullopt) {
    std::filesystem::create_directories((folder / path).parent_path());
    platform::thumbnails::Bitmap picture;
    picture.width = picture.height = 8;
    // Four bytes for each of the 8 x 8 pixels, 256 in all.
    picture.pixels.assign(8 * 8 * 4, 200);
    ASSERT_TRUE(platform::thumbnails::write_jpeg(picture, folder / path));
    // The JPEG must be on disk first: its bytes are read back, the Exif block is added and the
    // same file is written again.
    if (identifier) {
      platform::testing::write_file(
          folder / path, platform::testing::with_exif(platform::testing::file_bytes(folder / path),
                                                      platform::testing::content_identifier_tiff(*identifier)));
    }
    items.push_back(MediaItem::with_id("med_" + path, path, MediaKind::image, MediaRole::image));
  }
  // camera_delay.mov carries the content identifier "8C1F3E2A-FIXTURE"; frame_index_h264.mp4 none.
  void movie(const std::string& path, bool identified, double seconds = 3) {
    std::filesystem::create_directories((folder / path).parent_path());
    std::filesystem::copy_file(kMedia + (identified ? "camera_delay.mov" : "frame_index_h264.mp4"), folder / path);
    MediaItem item = MediaItem::with_id("med_" + path, path, MediaKind::video, MediaRole::other);
    // Set by hand rather than measured, so a test can claim 0 s or 6 s for the same fixture movie.
    item.duration = Time::from_seconds(seconds);
    item.hasVideo = true;
    items.push_back(item);
  }
  // By default the caller's test lets each movie pair, leaving the decision to names and facts.
  std::size_t pair(const std::function<bool(const MediaItem&)>& may_pair = [](const MediaItem&) { return true; }) {
    return live_photos::pair(items, project_folder::ProjectFolder::create(folder.path()), may_pair);
  }
  // Shows a linked still as "still > movie", so one comparison checks the remaining items, their
  // order and their links.
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const MediaItem& item : items)
      out.push_back(item.path + (item.livePhotoVideo ? " > " + *item.livePhotoVideo : ""));
    return out;
  }
};

TEST(LivePhotos, PairsByContentIdentifier) {
  Library same;
  // Lower case here against the fixture's upper case: the comparison must ignore it.
  same.still("IMG_0001.HEIC", "8c1f3e2a-fixture");
  same.movie("IMG_0001.MOV", true);
  EXPECT_EQ(same.pair(), 1u);
  EXPECT_EQ(same.paths(), (std::vector<std::string>{"IMG_0001.HEIC > IMG_0001.MOV"}));

  Library different;
  different.still("IMG_0001.HEIC", "C0FFEE-17");
  // 2 s would pass the duration test, so only the differing identifiers can keep these two apart.
  different.movie("IMG_0001.MOV", true, 2);
  EXPECT_EQ(different.pair(), 0u);
  EXPECT_EQ(different.items.size(), 2u);
}

TEST(LivePhotos, PairsByDurationWithoutAnIdentifier) {
  struct Case {
    double seconds;
    bool alpha;
    std::size_t pairs;
  };
  // The movie has no identifier, so the still's goes unused and the facts decide. Each refused
  // case spoils one of them: too long, no length, or alpha.
  for (const Case& c : {Case{3, false, 1}, Case{6, false, 0}, Case{0, false, 0}, Case{3, true, 0}}) {
    Library library;
    library.still("IMG_0001.HEIC", "C0FFEE-17");
    library.movie("IMG_0001.MOV", false, c.seconds);
    library.items[1].hasAlpha = c.alpha;
    EXPECT_EQ(library.pair(), c.pairs) << c.seconds << " " << c.alpha;
  }
}

TEST(LivePhotos, EachMovieTakesTheBestStillOfItsOwnFolder) {
  // The HEIC wins over the JPG listed before it, and the JPG stays as an ordinary item. The two
  // IMG_3 movies are listed in the opposite order to their stills, so pairing by position would
  // cross the folders. Nine items less three paired movies leave six, in their old order.
  Library library;
  library.still("IMG_0002.JPG");
  library.still("IMG_0002.HEIC");
  library.movie("IMG_0002.MOV", false);
  library.still("a/IMG_3.HEIC");
  library.still("b/IMG_3.HEIC");
  library.movie("b/IMG_3.MOV", false);
  library.movie("a/IMG_3.MOV", false);
  library.movie("IMG_4.mp4", false);
  library.still("IMG_4.heic");
  EXPECT_EQ(library.pair(), 3u);
  EXPECT_EQ(library.paths(),
            (std::vector<std::string>{"IMG_0002.JPG", "IMG_0002.HEIC > IMG_0002.MOV", "a/IMG_3.HEIC > a/IMG_3.MOV",
                                      "b/IMG_3.HEIC > b/IMG_3.MOV", "IMG_4.mp4", "IMG_4.heic"}));
}

TEST(LivePhotos, OnlyMoviesTheCallerAllows) {
  Library library;
  library.still("IMG_0001.HEIC");
  library.movie("IMG_0001.MOV", false);
  // Name and duration both fit, so the refusal comes from the caller's test alone, and the list
  // must stay untouched.
  EXPECT_EQ(library.pair([](const MediaItem&) { return false; }), 0u);
  EXPECT_EQ(library.items.size(), 2u);
  EXPECT_FALSE(library.items[0].livePhotoVideo);
}

TEST(LivePhotos, ForgetsOnlyMissingMotionClips) {
  Library library;
  library.still("kept.heic");
  library.still("lost.heic");
  library.movie("kept.mov", false);
  // The links are set directly, without pair, so the movie item stays in the list. kept.mov was
  // copied into the folder; deleted.mov was never there.
  library.items[0].livePhotoVideo = "kept.mov";
  library.items[1].livePhotoVideo = "deleted.mov";
  live_photos::forget_missing_motion_clips(library.items, project_folder::ProjectFolder::create(library.folder.path()));
  EXPECT_EQ(library.items[0].livePhotoVideo, "kept.mov");
  EXPECT_FALSE(library.items[1].livePhotoVideo);
}

}  // namespace
}  // namespace corvelin::av
