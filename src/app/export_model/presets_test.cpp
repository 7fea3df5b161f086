/*
 * Exercises the export presets mostly through real files in scratch folders: the built-in list,
 * name matching, saving, renaming and removing, kit presets, and what a damaged, oversized or
 * blocked file leads to. The store tests share a fixture whose ids and clock are predictable, so
 * generated values can be compared exactly. Where a test needs content that saving would not
 * produce, it writes the file by hand and then goes through the store or the reading functions.
 * Error sentences and file bytes are compared literally, so a change of wording or layout shows up
 * here.
 */
#include "app/export_model/presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/files/read_whole_file.h"
#include "core/files/testing/scratch_home.h"
#include "core/json/parse.h"
#include "core/kit/kit.h"
#include "core/model/project.h"

namespace corvelin::app::exporting {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, since opening an ofstream does not create them. Binary mode
// keeps line feeds as they are, which matters to the tests that compare bytes and sizes. The
// stream is a temporary, so it is flushed and closed before the function returns.
void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A store in a scratch folder whose ids count up from 1 and whose clock reads 100, 200, 300...
struct ExportPresetStore : ::testing::Test {
  // Declaration order matters: folder is built from home, and store from folder. The two lambdas
  // capture the fixture and advance the counters before using them, so the first id ends in 1 and
  // the first time is 100.
  ScratchHome home{"presets"};
  fs::path folder = home.root() / "support";
  int ids = 0;
  double now = 0;
  PresetStore store{folder, [this] { return Date{now += 100}; },
                    [this] { return *format::Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012}", ++ids)); }};

  // Loads from disk on each call, so a comparison with it checks what was written and how it
  // sorts, not something kept in memory.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const ExportPreset& p : store.load()) out.push_back(p.name);
    return out;
  }
};

// One preset as JSON, with fixed valid options. The creation time goes in as raw JSON, so a caller
// can pass -5e9 or a quoted word to provoke a type error. The id and name are not escaped and must
// hold no quotes or backslashes.
std::string preset_text(std::string_view id, std::string_view name, std::string_view created_at) {
  return fmt::format(
      R"({{"createdAt":{},"id":"{}","name":"{}","options":{{"captions":true,"codec":"h264","format":"main",)"
      R"("mastersLoudness":true,"range":"whole","resolution":"hd1080"}}}})",
      created_at, id, name);
}

TEST(ExportPresets, TheSixBuiltIns) {
  std::string listed;
  for (const ExportPreset& p : built_ins()) {
    EXPECT_EQ(p.options.range, RangeChoice::whole);
    // Negative infinity sorts before any finite time, and JSON has no number for it, which fits
    // presets that are not written to the file.
    EXPECT_TRUE(std::isinf(p.created_at) && p.created_at < 0);
    listed += fmt::format("{} {} [{}]\n", p.id, p.name, p.options.summary());
  }
  // One joined text checks ids, names, summaries, order and count together; an extra or missing
  // preset changes it too.
  EXPECT_EQ(listed,
            "builtin.youtube-4k YouTube 4K [HEVC \u00b7 4K \u00b7 Mastered]\n"
            "builtin.youtube-1080p YouTube 1080p [H.264 \u00b7 1080p \u00b7 Mastered]\n"
            "builtin.short Short 9:16 [H.264 \u00b7 1080p \u00b7 Mastered \u00b7 9:16]\n"
            "builtin.course-1080p Course 1080p [H.264 \u00b7 1080p \u00b7 \u221216 LUFS]\n"
            "builtin.review-720p Review 720p [H.264 \u00b7 720p]\n"
            "builtin.prores-master ProRes master [ProRes 422 \u00b7 Source \u00b7 no captions]\n");
}

TEST(ExportPresets, NamesCollideIgnoringCaseAndLatinAccents) {
  // The pair "a " and "a" shows that names_collide does not trim; checked_name trims before it
  // compares. Folding maps one letter to one letter, so "ß" does not become "ss".
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"Café Mix", "CAFE mix", true},
      {"Cafe", "Caffe", false},
      {"Réview 720P", "Review 720p", true},
      {"ÀÁÂÃÄÅ ā", "aaaaaa a", true},
      {"çćč èéêëēę ìíîïī ñń òóôõöō ùúûüū ýÿ śš źżž", "ccc eeeeee iiiii nn oooooo uuuuu yy ss zzz", true},
      {"ø", "o", false},  // not in the folding table
      {"ß", "ss", false},
      {"Straße", "STRASSE", false},
      {"", "", true},
      {"a ", "a", false},
  };
  for (const auto& [a, b, collide] : cases) {
    EXPECT_EQ(names_collide(a, b), collide) << a << " / " << b;
    // Swapped arguments must give the same answer, since callers need not know which name is the
    // saved one.
    EXPECT_EQ(names_collide(b, a), collide) << b << " / " << a;
  }
}

TEST_F(ExportPresetStore, CheckedNames) {
  // This preset gets the id ending in 1, which two cases below pass as the exception.
  ASSERT_TRUE(store.save("Mine", ExportOptions{}).has_value());
  const std::string sixty(60, 'x');
  struct Case {
    std::string name;
    std::optional<std::string> except;
    std::string result;  // the checked name, or the error's text
  };
  // 47 letters, a space and "z" make 49 characters; the cut to 48 leaves the space at the end, and
  // the second trim brings it to 47. The exception frees a person's own preset only, so "YouTube
  // 4K" is still taken by the built-in. A byte that is not UTF-8 comes back as the replacement
  // character U+FFFD, and an error quotes the trimmed name in the case it was typed.
  const Case cases[] = {
      {"  Talk  ", std::nullopt, "Talk"},
      {sixty, std::nullopt, std::string(48, 'x')},
      {std::string(47, 'y') + " z", std::nullopt, std::string(47, 'y')},  // cut, then trimmed again
      {std::string(48, 'e') + "\u00e9\u00e9", std::nullopt, std::string(48, 'e')},
      {std::string(47, 'e') + "\u00e9\u00e9", std::nullopt, std::string(47, 'e') + "\u00e9"},  // characters, not bytes
      {" \t\n", std::nullopt, "Give the preset a name."},
      {"", std::nullopt, "Give the preset a name."},
      {"youtube 4k", std::nullopt, "A preset called \"youtube 4k\" already exists."},
      {"Réview 720P", std::nullopt, "A preset called \"Réview 720P\" already exists."},
      {" MINE ", std::nullopt, "A preset called \"MINE\" already exists."},
      {"MINE", "00000000-0000-4000-8000-000000000001", "MINE"},
      {"YouTube 4K", "00000000-0000-4000-8000-000000000001", "A preset called \"YouTube 4K\" already exists."},
      {"bad \xff", std::nullopt, "bad \xef\xbf\xbd"},
  };
  for (const Case& c : cases) {
    const auto checked = store.checked_name(c.name, c.except);
    EXPECT_EQ(checked ? *checked : checked.error().text(), c.result) << c.name;
  }
}

TEST_F(ExportPresetStore, SaveRenameAndRemove) {
  EXPECT_TRUE(store.load().empty());
  const auto first = store.save(" First ", ExportOptions{});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, "00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(first->name, "First");
  EXPECT_EQ(first->created_at, 100);
  ExportOptions prores;
  prores.codec = Codec::prores422;
  ASSERT_TRUE(store.save("Second", prores).has_value());
  // Index 1 is the later preset, as the clock gave it 200 against 100 for the first.
  EXPECT_EQ(store.load()[1].options, prores);
  EXPECT_EQ(store.save("first", ExportOptions{}).error().text(), "A preset called \"first\" already exists.");

  // Pretty JSON and a line feed, in the order saved.
  const std::string file = read_whole_file(folder / "export-presets.json").value_or("");
  EXPECT_TRUE(file.starts_with("[\n  {\n    \"createdAt\" : 100,")) << file;
  EXPECT_TRUE(file.ends_with("}\n]\n")) << file;

  EXPECT_TRUE(store.rename(first->id, "FIRST").has_value());  // its own name, re-cased
  EXPECT_EQ(store.rename(first->id, "second").error().text(), "A preset called \"second\" already exists.");
  EXPECT_EQ(store.rename(first->id, "  ").error().text(), "Give the preset a name.");
  EXPECT_EQ(names(), (std::vector<std::string>{"FIRST", "Second"}));

  // An id that is not there touches nothing: not even the file's time.
  const auto before = fs::last_write_time(folder / "export-presets.json");
  // Equal bytes alone would not reveal a rewrite with the same content, so the modification time
  // is compared as well.
  const std::string bytes = read_whole_file(folder / "export-presets.json").value_or("");
  EXPECT_TRUE(store.rename("no-such-id", "Third").has_value());
  EXPECT_TRUE(store.remove("no-such-id").has_value());
  EXPECT_EQ(read_whole_file(folder / "export-presets.json").value_or(""), bytes);
  EXPECT_EQ(fs::last_write_time(folder / "export-presets.json"), before);

  EXPECT_TRUE(store.remove(first->id).has_value());
  EXPECT_EQ(names(), (std::vector<std::string>{"Second"}));
}

TEST_F(ExportPresetStore, AFolderThatCannotBeMadeIsNotSaved) {
  // A regular file stands where a parent folder would have to be, so making the folder fails
  // whatever permissions the tests run with.
  write_file(home.root() / "a-file", "not a folder");
  const PresetStore blocked(home.root() / "a-file" / "support");
  EXPECT_EQ(blocked.save("Mine", ExportOptions{}).error(), PresetError{PresetError::NotSaved{}});
  EXPECT_EQ(blocked.save("Mine", ExportOptions{}).error().text(), "The preset could not be saved.");
  EXPECT_EQ(blocked.write({}).error(), PresetError{PresetError::NotSaved{}});
  EXPECT_TRUE(blocked.load().empty());
}

TEST_F(ExportPresetStore, LoadingSortsByCreationAndDropsBuiltIns) {
  // The file order is 300, -5e9, 1, 1.5, 1.5. Sorting puts -5e9 first, the element with the
  // built-in id disappears, and the two at 1.5 stay in file order because the sort is stable.
  write_file(folder / "export-presets.json",
             fmt::format("[{},{},{},{},{}]", preset_text("c", "Third", "300"), preset_text("a", "First", "-5e9"),
                         preset_text("builtin.short", "Mine, under a built-in id", "1"),
                         preset_text("b", "Second", "1.5"), preset_text("b", "Same id, same time", "1.5")));
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Second", "Same id, same time", "Third"}));
  // The first of a duplicated id is the one renamed; both are removed.
  ASSERT_TRUE(store.rename("b", "Renamed").has_value());
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Renamed", "Same id, same time", "Third"}));
  ASSERT_TRUE(store.remove("b").has_value());
  EXPECT_EQ(names(), (std::vector<std::string>{"First", "Third"}));
}

TEST(ExportPresetsFile, WhatGivesNoPresetsAndWhy) {
  // Each reason begins with the path to the failing value, such as "[1].createdAt". In the fourth
  // case element 0 is good, yet nothing is returned: one bad element rejects the whole file.
  const std::pair<std::string, std::string> cases[] = {
      {"", "expected a value at byte 0"},
      {"{}", "expected an array"},
      {"[1]", "[0]: expected an object"},
      {fmt::format("[{},{}]", preset_text("a", "Good", "1"),
                   R"({"id":"b","name":"No date","options":{"captions":true,"codec":"h264","format":"main",)"
                   R"("mastersLoudness":true,"range":"whole","resolution":"hd1080"}})"),
       "[1].createdAt: no value for key \"createdAt\""},
      {fmt::format("[{}]", preset_text("a", "Bad date", "\"soon\"")), "[0].createdAt: expected a number"},
      {"[" + preset_text("a", "Bad codec", "1").replace(preset_text("a", "Bad codec", "1").find("h264"), 4, "av1") +
           "]",
       "[0].options.codec: cannot initialize Codec from invalid String value av1"},
  };
  for (const auto& [bytes, why] : cases) {
    const auto read = read_presets_file(bytes);
    ASSERT_FALSE(read.has_value()) << bytes;
    EXPECT_EQ(read.error(), why) << bytes;
  }
  EXPECT_EQ(read_presets_file("[]\n")->size(), 0u);
  // The 48-character limit belongs to checked_name; reading leaves a longer name that is already
  // in the file uncut.
  const std::string long_name(10'000, 'n');
  EXPECT_EQ(read_presets_file(fmt::format("[{}]", preset_text("a", long_name, "1")))->at(0).name, long_name);
}

TEST_F(ExportPresetStore, ADamagedFileLoadsAsNothingAndIsKeptAsideBeforeTheNextSave) {
  // The first element is valid and the second lacks its options, so the file as a whole does not
  // load, and the copy set aside still holds the good preset.
  const std::string damaged = fmt::format("[{},{}]\n", preset_text("a", "Kept", "1"), R"({"id":"b","name":"Broken"})");
  write_file(folder / "export-presets.json", damaged);
  EXPECT_TRUE(store.load().empty());
  // Renaming or removing what isn't there writes nothing, so nothing needs keeping yet.
  EXPECT_TRUE(store.remove("a").has_value());
  EXPECT_FALSE(fs::exists(folder / "export-presets.json.damaged"));

  // Planted so that the save has something to replace: afterwards the name must hold the newly
  // damaged bytes, not these.
  write_file(folder / "export-presets.json.damaged", "an older damaged file");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(store.save("New", ExportOptions{}).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: export presets: [1].options: no value for key \"options\"; kept the old file as "
            "export-presets.json.damaged\n");
  EXPECT_EQ(read_whole_file(folder / "export-presets.json.damaged").value_or(""), damaged);
  EXPECT_EQ(names(), (std::vector<std::string>{"New"}));

  // The new file loads, so the next save keeps nothing aside and says nothing.
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(store.save("Newer", ExportOptions{}).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(read_whole_file(folder / "export-presets.json.damaged").value_or(""), damaged);
}

TEST_F(ExportPresetStore, AFileTooLargeToBeAPresetsFileIsNotRead) {
  // Spaces between brackets are a valid empty array, so size is the one reason to refuse this
  // file. It is two bytes over the limit.
  const std::string huge = "[" + std::string(PresetStore::kMaxFileBytes, ' ') + "]";
  write_file(folder / "export-presets.json", huge);
  EXPECT_TRUE(store.load().empty());
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(store.save("New", ExportOptions{}).has_value());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin-app: export presets: File too large; kept the old file as export-presets.json.damaged\n");
  // The full size shows the file was set aside whole, not cut at the limit.
  EXPECT_EQ(fs::file_size(folder / "export-presets.json.damaged"), huge.size());
  EXPECT_EQ(names(), (std::vector<std::string>{"New"}));
}

TEST(ExportKitPresets, TheKitsOwnPresetsWithKitIds) {
  ScratchHome home("kit-presets");
  const fs::path project_folder = home.root() / "project";
  Project project;
  EXPECT_TRUE(kit_presets(project, project_folder).empty());  // no kit

  KitRef ref;
  ref.id = "acme";
  ref.name = "Acme";
  ref.version = 2;
  ref.path = ".kit/acme/2";
  project.metadata[std::string(kKitMetadataKey)] = ref.metadata_value();
  EXPECT_TRUE(kit_presets(project, project_folder).empty());  // no settings file

  const fs::path settings = project_folder / ".kit/acme/2/settings.json";
  write_file(settings, "not json");
  EXPECT_TRUE(kit_presets(project, project_folder).empty());
  write_file(settings, R"({"exportPresets":"not a list"})");
  EXPECT_TRUE(kit_presets(project, project_folder).empty());

  // Unlike the person's own file, a kit list survives a broken element: of the four here, the
  // built-in id and the one with nothing but an id are skipped and the other two remain.
  write_file(settings,
             fmt::format(R"({{"exportPresets":[{},{},{{"id":"broken"}},{}]}})", preset_text("a1", "Kit one", "5"),
                         preset_text("builtin.short", "Not this", "1"), preset_text("z9", "Kit two", "2")));
  const std::vector<ExportPreset> listed = kit_presets(project, project_folder);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].id, "kit.a1");
  EXPECT_EQ(listed[0].name, "Kit one");
  EXPECT_EQ(listed[1].id, "kit.z9");  // in the kit's order, not by date

  // An absolute kit path stands by itself.
  ref.path = (project_folder / ".kit/acme/2").string();
  // The kit is found through the project's metadata, so the changed path has to be stored there
  // again before it counts.
  project.metadata[std::string(kKitMetadataKey)] = ref.metadata_value();
  // No kit was put under "elsewhere", so finding both presets shows that the project folder was
  // not used.
  EXPECT_EQ(kit_presets(project, home.root() / "elsewhere").size(), 2u);
}

}  // namespace
}  // namespace corvelin::app::exporting
