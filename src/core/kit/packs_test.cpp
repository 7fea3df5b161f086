/*
 * Checks the built-in pack as it is shipped, and the rules by which packs are decoded, stamped,
 * dropped and searched. The first tests read packs::built_in and compare its presets and template
 * entries with tables written out here, so a change to an asset or to the table order needs the
 * same change in this file. The later tests feed small made-up sources to packs::build and texts
 * to Pack::from_texts, where failures can be provoked without touching the assets.
 */
#include "core/kit/packs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/json/obj.h"

namespace corvelin {
namespace {

// Reduces presets to their ids in order, so that one comparison covers the count, the names and
// the order.
template <class T>
std::vector<std::string> ids(const std::vector<T>& items) {
  std::vector<std::string> out;
  for (const T& item : items) out.push_back(item.id);
  return out;
}

TEST(Packs, TheBuiltInPackLoadsWhole) {
  const std::vector<Pack>& packs = packs::built_in();
  // Must stop the test here: front() on an empty list is undefined, and a pack that fails to
  // decode leaves the list empty.
  ASSERT_EQ(packs.size(), 1u) << "the built-in pack failed to decode: see the line on standard error";
  const Pack& pack = packs.front();
  EXPECT_EQ(pack.manifest.id, "scrivala");
  EXPECT_EQ(pack.manifest.name, "Scrivala");
  EXPECT_EQ(pack.manifest.version, 1);
  EXPECT_EQ(pack.manifest.licence,
            "Part of Scrivala. The fonts are the system's own sans-serif and monospace faces (DejaVu Sans and DejaVu "
            "Sans Mono on Debian), so nothing is downloaded.");

  EXPECT_EQ(ids(packs::titles()), (std::vector<std::string>{"sv-backdrop", "sv-classic", "sv-highlight", "sv-mono"}));
  EXPECT_EQ(ids(packs::scenes()),
            (std::vector<std::string>{"clean", "studio", "bubble", "cinematic", "minimal", "spotlight"}));
  std::vector<std::string> templates;
  for (const PackTemplateSource& t : pack.template_sources) templates.emplace_back(t.id);
  EXPECT_EQ(templates, (std::vector<std::string>{"callout", "chapter-card", "checklist", "highlight", "lower-third",
                                                 "quote", "stat"}));
  // The presets come back from the lookups as copies, so this also shows that the stamped pack id
  // travels with them.
  for (const TitlePreset& t : packs::titles()) EXPECT_EQ(t.pack, "scrivala") << t.id;
  for (const ScenePreset& s : packs::scenes()) EXPECT_EQ(s.pack, "scrivala") << s.id;
}

TEST(Packs, CaptionStylesCarryTheirNumbers) {
  const RGBA white{1, 1, 1, 1};
  const RGBA black{0, 0, 0, 1};
  const RGBA box{0, 0, 0, 0.62};
  const struct {
    const char* id;
    const char* font;
    double weight;
    std::optional<RGBA> background;
    std::optional<RGBA> stroke;
    std::optional<double> stroke_width;
    RGBA highlight;
  } cases[] = {
      {"sv-backdrop", "system", 600, box, std::nullopt, std::nullopt, white},
      {"sv-classic", "system", 600, std::nullopt, black, 0.68, white},
      {"sv-highlight", "system", 600, box, std::nullopt, std::nullopt, RGBA{0.9255, 0.3961, 0.1176, 1}},
      {"sv-mono", "system-mono", 500, std::nullopt, black, 0.454, white},
  };
  const std::vector<TitlePreset> titles = packs::titles();
  // The loop below pairs titles and cases by position, so the sizes must agree before either is
  // indexed.
  ASSERT_EQ(titles.size(), std::size(cases));
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const TitlePreset& t = titles[i];
    const auto& c = cases[i];
    // Starts from a default TextStyle and sets the expected fields. The whole style is then
    // compared, so a field that is not set here must still hold its default in the preset.
    TextStyle style;
    style.font = c.font;
    style.size = 45.36;
    style.weight = c.weight;
    style.color = white;
    style.shadow = false;
    style.backgroundColor = c.background;
    style.strokeColor = c.stroke;
    style.strokeWidth = c.stroke_width;
    EXPECT_EQ(t.id, c.id);
    EXPECT_EQ(t.style, style) << c.id;
    EXPECT_EQ(t.highlightColor, c.highlight) << c.id;
    EXPECT_EQ(t.position, (Point{0.5, 0.88})) << c.id;
    EXPECT_EQ(t.lineHeight, 1.28) << c.id;
    EXPECT_EQ(t.boxPadding, (Point{0.34, 0.17})) << c.id;
    EXPECT_EQ(t.safeMargin, 0.05) << c.id;
    EXPECT_EQ(t.animationDuration, Time{282'240'000}) << c.id;
    EXPECT_FALSE(t.summary.empty()) << c.id;
  }
}

TEST(Packs, ScenesCarryTheEarlierProductsNumbers) {
  for (const ScenePreset& s : packs::scenes()) {
    const JSONObject* scene = s.scene.as_object();
    ASSERT_NE(scene, nullptr) << s.id;
    const JSONObject* camera = scene->find("camera")->as_object();
    const JSONObject* style = scene->find("style")->as_object();
    ASSERT_TRUE(camera && style && scene->find("screen")) << s.id;
    // Spotlight is left out of the centerY check. For the others the comparison is exact: the
    // neighbouring double 0.85 itself would fail, so the number must keep all its digits through
    // the JSON text and the parser.
    if (s.id != "spotlight") {
      // The double just above 0.85, as the earlier product wrote it.
      EXPECT_EQ(*camera->find("centerY")->as_number(), std::nextafter(0.85, 1.0)) << s.id;
    }
    // Checks both directions at once: studio must have the key and each other scene must lack it.
    EXPECT_EQ(style->find("pipInset") != nullptr, s.id == "studio") << s.id;
  }
  const ScenePreset minimal = *packs::scene("minimal");
  // The background is compared as a whole object, so an extra member fails as surely as a wrong
  // colour.
  EXPECT_EQ(*minimal.scene.as_object()->find("style")->as_object()->find("background"),
            JSONValue(JSONObject::from_members({{"kind", JSONValue("solid")}, {"hex", JSONValue("#101014")}})));
}

TEST(Packs, SceneLookupIgnoresCaseButNotNames) {
  // A null `found` means that no scene may match. The lookup does not trim, so " studio" finds
  // nothing, whereas names_template below accepts spaces around a name.
  const struct {
    const char* query;
    const char* found;
  } cases[] = {
      {"studio", "studio"}, {"Studio", "studio"},     {"STUDIO", "studio"}, {"Cinematic", "cinematic"},
      {" studio", nullptr}, {"SV Backdrop", nullptr}, {"", nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<ScenePreset> s = packs::scene(c.query);
    if (c.found) {
      ASSERT_TRUE(s.has_value()) << c.query;
      EXPECT_EQ(s->id, c.found);
    } else {
      EXPECT_FALSE(s.has_value()) << c.query;
    }
  }
}

TEST(Packs, TemplateNames) {
  const std::optional<std::string> pack = "scrivala";
  const struct {
    const char* query;
    bool names;
  } cases[] = {
      {"lower-third", true},          {"  lower-third \n", true},
      {"LOWER-THIRD", true},          {"scrivala/lower-third", true},
      {"Scrivala/Lower-Third", true}, {"Lower third", true},
      {"lower third", true},          {"lower", false},
      {"other/lower-third", false},   {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(packs::names_template(c.query, "lower-third", "Lower third", pack), c.names) << c.query;
  // Without a pack the full id is the id alone.
  EXPECT_TRUE(packs::names_template("stat", "stat", "Stat", std::nullopt));
  // The slash belongs to the full id only when there is a pack, so a leading slash must not match.
  EXPECT_FALSE(packs::names_template("/stat", "stat", "Stat", std::nullopt));
}

// The template entries are built into graphic templates elsewhere; here their texts and pictures are
// checked against what each template must be, so that a damaged edit of them fails loudly.
TEST(Packs, TemplateEntriesAreWhole) {
  const struct {
    const char* id;
    const char* name;
    double length;
    double min_length;
    double poster_at;
    std::vector<std::string> fields;
    const char* canvas;
  } cases[] = {
      {"callout", "Callout", 5, 2, 2.5, {"term", "definition"}, R"(data-width="1920" data-height="1080")"},
      {"chapter-card", "Chapter card", 3.5, 1.5, 1.75, {"number", "title"}, R"(data-width="1920" data-height="1080")"},
      {"checklist", "Checklist", 6, 3, 4.6, {"title", "items"}, R"(data-width="1920" data-height="1080")"},
      {"highlight", "Highlight", 6, 1.5, 3, {"lines", "colour"}, R"(data-width="1200" data-height="240")"},
      {"lower-third", "Lower third", 5, 2, 2.5, {"name", "role"}, R"(data-width="1920" data-height="1080")"},
      {"quote", "Quote", 6, 2.5, 3.5, {"quote", "attribution"}, R"(data-width="1920" data-height="1080")"},
      {"stat", "Stat", 4.5, 2, 3, {"value", "prefix", "suffix", "label"}, R"(data-width="1920" data-height="1080")"},
  };
  const Pack& pack = packs::built_in().at(0);
  EXPECT_NE(pack.base_style.find("--nb-room"), std::string_view::npos);
  EXPECT_NE(pack.runtime_script.find("window.NB"), std::string_view::npos);
  ASSERT_EQ(pack.template_sources.size(), std::size(cases));
  // Entries are matched by position, so this also fixes the order of the templates. The trace adds
  // the template's id to each failure message.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const PackTemplateSource& t = pack.template_sources[i];
    SCOPED_TRACE(c.id);
    ASSERT_EQ(t.id, c.id);

    // The settings are parsed here because loading a pack does not look into them: a broken
    // graphic.json would still leave the pack loaded.
    auto settings = parse(t.settings);
    ASSERT_TRUE(settings.has_value()) << settings.error().to_string();
    Obj o = Obj::of(*settings).value();
    EXPECT_EQ(o.req<std::string>("name").value(), c.name);
    EXPECT_EQ(o.req<std::string>("renderer").value(), "webkit");
    EXPECT_EQ(o.req<double>("length").value(), c.length);
    EXPECT_EQ(o.req<double>("minLength").value(), c.min_length);
    Obj poster = Obj::of(*o.raw("poster")).value();
    EXPECT_EQ(poster.req<double>("at").value(), c.poster_at);
    EXPECT_EQ(poster.req<std::string>("image").value(), "poster.png");
    std::vector<std::string> fields;
    for (const Json& field : *o.raw("fields")->as_array())
      fields.push_back(Obj::of(field)->req<std::string>("id").value());
    EXPECT_EQ(fields, c.fields);

    const std::string_view html = t.composition;
    const std::size_t base = html.find("<!-- nimbrello:base -->");
    const std::size_t runtime = html.find("<!-- nimbrello:runtime -->");
    EXPECT_NE(html.find("<html"), std::string_view::npos);
    ASSERT_NE(base, std::string_view::npos);
    ASSERT_NE(runtime, std::string_view::npos);
    // Both markers must be present, with the base style placed before the runtime script.
    EXPECT_LT(base, runtime);
    EXPECT_NE(html.find(fmt::format(R"(data-composition-id="{}")", c.id)), std::string_view::npos);
    // The length stands both in the settings and in the page, and the two must agree.
    EXPECT_NE(html.find(fmt::format(R"(data-duration="{}")", c.length)), std::string_view::npos);
    EXPECT_NE(html.find(c.canvas), std::string_view::npos);

    // A 480 x 270 PNG with alpha: the signature, then IHDR's width, height, depth 8 and colour type 6.
    const std::span<const unsigned char> png = t.poster;
    // The 26 bytes are 8 of signature, 4 of chunk length, 4 of chunk type, 4 each for width and
    // height, then depth and colour type. In big-endian order 01 E0 is 480 and 01 0E is 270. The
    // size is checked first because std::equal below is given no end for the PNG.
    ASSERT_GE(png.size(), 26u);
    const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0,    0,    13, 'I',
                                  'H',  'D', 'R', 0,   0,    0x01, 0xE0, 0,    0, 0x01, 0x0E, 8,  6};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), png.begin()));
  }
}

// A valid pack that the tests can damage in one place. Two of its presets claim the pack
// "elsewhere", to show that the stamp overrides them. Scene "two" holds null for its scene, which
// is accepted because the key is there.
PackSource small_source() {
  PackSource s;
  s.manifest = R"({"id":"mine","name":"Mine","version":2})";
  s.captions = {R"({"id":"c","name":"C","pack":"elsewhere"})"};
  s.scenes = {R"({"id":"one","name":"One","summary":"","scene":{}})",
              R"({"id":"two","name":"Two","summary":"","scene":null,"pack":"elsewhere"})"};
  return s;
}

TEST(Packs, BuildStampsThePackIdAndDropsABrokenPackWhole) {
  PackSource broken = small_source();
  // Leaves out the "scene" key, unlike the null in scene "two". It comes third, hence the index
  // [2] in the expected message, and the two good scenes before it must not save the pack.
  broken.scenes.push_back(R"({"id":"three","name":"Three","summary":""})");
  PackSource unparsable = small_source();
  unparsable.manifest = "{";
  PackSource good = small_source();

  // The good source comes last, so it loads only if build carries on after the failures.
  const PackSource sources[] = {broken, unparsable, good};
  // Capturing has to start before build, which writes its messages while it runs.
  testing::internal::CaptureStderr();
  const std::vector<Pack> packs = packs::build(sources);
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_EQ(packs.size(), 1u);
  EXPECT_EQ(packs[0].manifest.id, "mine");
  EXPECT_EQ(ids(packs[0].scenes), (std::vector<std::string>{"one", "two"}));
  for (const ScenePreset& s : packs[0].scenes) EXPECT_EQ(s.pack, "mine");
  EXPECT_EQ(packs[0].titles.at(0).pack, "mine");
  // One line for each failed source, in source order. The path leads from the list through the
  // index to the key; an unparsable manifest has only its own name as the path.
  EXPECT_EQ(log,
            "A built-in content pack was left out: scenes.[2].scene: no value for key \"scene\"\n"
            "A built-in content pack was left out: manifest: expected a key at byte 1\n");
}

TEST(Packs, FromTextsStopsAtTheFirstFailure) {
  const std::string_view texts[] = {R"({"id":"a","name":"A"})", "nope", R"({"id":3})"};
  // The span covers just the first text, which is valid; the call below takes all three.
  auto all = Pack::from_texts<TitlePreset>(std::span(texts, 1));
  ASSERT_TRUE(all.has_value());
  EXPECT_EQ(ids(*all), std::vector<std::string>{"a"});
  auto failed = Pack::from_texts<TitlePreset>(texts);
  ASSERT_FALSE(failed.has_value());
  // from_texts adds no index or list name to an error, unlike the decoding inside
  // Pack::from_source, so a parse failure has an empty path.
  EXPECT_EQ(failed.error().path, std::vector<std::string>{});  // the parse error of "nope", not the later one
}

}  // namespace
}  // namespace corvelin
