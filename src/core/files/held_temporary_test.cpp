#include "core/files/held_temporary.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/files/testing/scratch_home.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(HeldTemporary, OnlyNamesWithTheMarkAndAWholeTokenRead) {
  const std::string token = "0123456789abcdef";
  struct Case {
    std::string file;
    std::optional<std::string> name;  // absent: not a marked name
    std::string extension = {};
    bool lock = false;
  };
  const Case cases[] = {
      {".cut.corvelin-" + token + ".mp4", "cut", "mp4"},
      {".my talk.v2.corvelin-" + token, "my talk.v2"},
      {".cut.corvelin-lock-" + token, "cut", "", true},
      // An export's gathering file, named after the movie's own temporary.
      {"..cut.corvelin-" + token + ".mp4.corvelin-fedcba9876543210.mdat", ".cut.corvelin-" + token + ".mp4", "mdat"},
      {".cut.corvelin-0123456789ABCDEF.mp4", std::nullopt},
      {".cut.corvelin-0123456789abcde.mp4", std::nullopt},
      {".cut.corvelin-" + token + "0.mp4", std::nullopt},
      {".cut.corvelin-" + token + ".tar.gz", std::nullopt},
      {".cut.corvelin-lock-" + token + ".mp4", std::nullopt},
      {"cut.corvelin-" + token + ".mp4", std::nullopt},  // not hidden: a person's file
      {".corvelin-" + token + ".mp4", std::nullopt},
      {".cut.tmp-123.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(c.file);
    ASSERT_EQ(parts.has_value(), c.name.has_value()) << c.file;
    if (!parts) continue;
    EXPECT_EQ(parts->name, *c.name) << c.file;
    EXPECT_EQ(parts->token, c.file.find("fedcba") != std::string::npos ? "fedcba9876543210" : token) << c.file;
    EXPECT_EQ(parts->extension, c.extension) << c.file;
    EXPECT_EQ(parts->lock, c.lock) << c.file;
  }
}

TEST(HeldTemporary, IsNamedBesideItsTargetAndHeldWhileItLives) {
  ScratchHome scratch{"held-temporary"};
  const fs::path folder = scratch.root() / "out";
  fs::create_directory(folder);
  std::string movie, archive;
  {
    const HeldTemporary held(folder / "cut.mp4");
    const HeldTemporary other(folder / "archive.tar-gz");
    const HeldTemporary again(folder / "cut.mp4");
    movie = held.path().filename().string();
    archive = other.path().filename().string();
    EXPECT_EQ(held.path().parent_path(), folder);
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(movie);
    ASSERT_TRUE(parts) << movie;
    EXPECT_EQ(parts->name, "cut");
    EXPECT_EQ(parts->extension, "mp4") << "a producer that picks its format by the name still can";
    const std::optional<MarkedTemporary> whole = marked_temporary_parts(archive);
    ASSERT_TRUE(whole) << archive;
    EXPECT_EQ(whole->name, "archive.tar-gz");
    EXPECT_EQ(whole->extension, "");
    EXPECT_NE(again.path(), held.path());

    std::ofstream(held.path()) << "being written";
    std::ofstream(other.path()) << "being written";
    remove_unheld_temporaries_in(folder);
    EXPECT_EQ(names_in(folder).size(), 5u) << "two temporaries and the three locks stay";
  }
  // Let go without their writers removing them, as a kill leaves them: the locks went, so the next sweep takes them.
  EXPECT_EQ(names_in(folder), (std::set<std::string>{movie, archive}));
  remove_unheld_temporaries_in(folder);
  EXPECT_TRUE(names_in(folder).empty());

  // A temporary in a folder not made yet (a download's, whose folder comes with the answer) is held all the same:
  // a sweep by a second download into that folder leaves it.
  const fs::path later = scratch.root() / "fonts" / "inter";
  const HeldTemporary download(later / "400.ttf");
  std::ofstream(download.path()) << "being written";
  remove_unheld_temporaries_in(later);
  EXPECT_TRUE(fs::exists(download.path()));
}

// A target of any name a file may have gets a temporary and a lock whose names fit in a file name too, marked as
// the sweeps read them; the name before the mark is cut at a whole character, and the gathering file of a movie
// written under a marked name keeps the movie's marks.
TEST(HeldTemporary, ATargetsLongNameIsCutSoItsTemporaryFitsAndStaysMarked) {
  ScratchHome scratch{"held-temporary-long"};
  const fs::path folder = scratch.root() / "out";
  fs::create_directory(folder);
  const std::string e_acute = "\u00e9";
  struct Case {
    std::string target;
    std::string extension;
    bool nested = false;  // the target is a movie's marked temporary with ".mdat" after it
  };
  const Case cases[] = {
      {std::string(196, 'a') + ".mp4", "mp4"},
      {std::string(229, 'a') + ".mov", "mov"},
      {std::string(251, 'a') + ".mp4", "mp4"},
      {std::string(255, 'a'), ""},
      {std::string(253, 'a') + ".e", "e"},
      // 250 bytes of two-byte characters: the cut falls inside one.
      {[&] {
         std::string many;
         for (int i = 0; i < 125; ++i) many += e_acute;
         return many;
       }() +
           ".mp4",
       "mp4"},
      {std::string(200, 'a') + "." + std::string(240, 'b'), ""},  // no room for the extension: it is not kept
      {"nested", "mdat", true},
  };
  for (const Case& c : cases) {
    fs::path target = folder / c.target;
    std::optional<HeldTemporary> movie;
    if (c.nested) {
      movie.emplace(folder / (std::string(240, 'm') + ".mp4"));
      target = folder / (movie->path().filename().string() + ".mdat");
      std::ofstream(movie->path()) << "being written";
    }
    const HeldTemporary held(target);
    const std::string name = held.path().filename().string();
    EXPECT_LE(name.size(), 255u) << c.target;
    const std::optional<MarkedTemporary> parts = marked_temporary_parts(name);
    ASSERT_TRUE(parts) << name;
    EXPECT_EQ(parts->extension, c.extension) << c.target;
    EXPECT_TRUE(target.filename().string().starts_with(parts->name) || c.nested) << name;
    EXPECT_EQ(parts->name.find("\xC3", parts->name.size() - 1), std::string_view::npos) << "a character cut in two";
    if (c.nested) {
      const std::optional<MarkedTemporary> inner = marked_temporary_parts(parts->name);
      ASSERT_TRUE(inner) << name;
      EXPECT_EQ(inner->extension, "mp4");
      EXPECT_EQ(inner->token, marked_temporary_parts(movie->path().filename().string())->token);
    }
    // Both names can be made: the lock is there, and the temporary can be written.
    std::ofstream(held.path()) << "being written";
    EXPECT_TRUE(fs::exists(held.path())) << name;
    std::set<std::string> names = names_in(folder);
    EXPECT_EQ(names.size(), movie ? 4u : 2u) << name;
    for (const std::string& each : names) EXPECT_LE(each.size(), 255u) << each;
    fs::remove(held.path());
    if (movie) fs::remove(movie->path());
  }
}

// A writer in another process keeps its temporary for as long as it lives; what nobody holds goes, and nothing
// of another name is looked at.
TEST(HeldTemporary, ASweepTakesWhatNoProcessHoldsAndNothingElse) {
  ScratchHome scratch{"held-sweep"};
  const fs::path folder = scratch.root() / "out";
  fs::create_directory(folder);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const HeldTemporary held(folder / "movie.mp4");
    std::ofstream(held.path()) << "being written";
    const char said = 'w';
    if (::write(ready[1], &said, 1) != 1) std::_Exit(1);
    for (;;) ::pause();
  }
  // Killed at the end, however the test ends.
  struct Stopped {
    pid_t pid;
    void now() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      pid = 0;
    }
    ~Stopped() { now(); }
  } stopped{writer};
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  const std::set<std::string> writers = names_in(folder);
  ASSERT_EQ(writers.size(), 2u);

  const std::string token = "0123456789abcdef";
  const std::set<std::string> others = {".movie.tmp-999999.mp4", "movie.corvelin-" + token + ".mp4",
                                        ".movie.corvelin-" + token + ".tar.gz"};
  for (const std::string& name : others) std::ofstream(folder / name) << "a person's";
  fs::create_directory(folder / (".folder.corvelin-" + token));
  std::ofstream(folder / (".left.corvelin-" + token + ".mov")) << "a killed writer's, its lock gone";
  std::ofstream(folder / (".lone.corvelin-lock-" + token)) << "";

  remove_unheld_temporaries_in(folder);
  std::set<std::string> kept = others;
  kept.insert(writers.begin(), writers.end());
  kept.insert(".folder.corvelin-" + token);
  EXPECT_EQ(names_in(folder), kept);

  stopped.now();
  remove_unheld_temporaries_in(folder);
  for (const std::string& name : writers) kept.erase(name);
  EXPECT_EQ(names_in(folder), kept);
}

}  // namespace
}  // namespace corvelin
