// Loads a template of the built-in pack, put together with the pack's base style and runtime script, in a
// web view session (the confined headless browser) and checks what the runtime derives: units and safe
// insets of a portrait canvas, readable colours from kit properties, and the timing of lanes in a short
// clip. The page is a local file; nothing is fetched. Without a browser the test skips, and fails under CI.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/packs.h"
#include "media/web/browser.h"
#include "media/web/web_session.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string attribute_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c == '\'')
      out += "&#39;";
    else
      out += c;
  }
  return out;
}

// The template's page as the graphics module builds it: base style and runtime at their markers and
// the declared fields on the html element; then the page's own settings for this test.
std::string page(const Pack& pack, std::string_view id, std::string_view html_style, std::string_view values,
                 std::string_view canvas) {
  const PackTemplateSource* entry = nullptr;
  for (const PackTemplateSource& t : pack.template_sources)
    if (t.id == id) entry = &t;
  if (entry == nullptr) return {};
  Array declared;
  const Json settings = parse(entry->settings).value();
  for (const Json& field : *Obj::of(settings)->raw("fields")->as_array()) {
    const Obj o = Obj::of(field).value();
    declared.push_back(Json::from(ObjOut().put_json("id", *o.raw("id")).put_json("default", *o.raw("default"))));
  }
  std::string text(entry->composition);
  text = replaced(std::move(text), "<html lang=\"en\">",
                  fmt::format("<html lang=\"en\" style=\"{}\" data-composition-variables=\"{}\">", html_style,
                              attribute_escaped(to_compact(Json(std::move(declared))))));
  text = replaced(std::move(text), "<!-- nimbrello:base -->",
                  fmt::format("<style data-nimbrello-base>\n{}</style>", pack.base_style));
  text =
      replaced(std::move(text), "<!-- nimbrello:runtime -->",
               fmt::format("<script>window.__hfVariables = {};</script>\n<script data-nimbrello-runtime>\n{}</script>",
                           values, pack.runtime_script));
  return replaced(std::move(text), R"(data-duration="3.5" data-width="1920" data-height="1080")", canvas);
}

// The probe's JSON, as the page's session evaluates it once the page has loaded; the variables are also
// given to the session, as a render gives them.
std::optional<Json> run(const std::string& html, std::string_view values, double width, double height,
                        std::string_view probe) {
  const fs::path dir = fs::temp_directory_path() / ("corvelin-pack-page-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "composition");
  const fs::path file = dir / "composition" / "page.html";
  std::ofstream(file) << html;
  std::optional<std::string> answer;
  std::thread worker([&] {  // web views refuse the process's main thread
    auto session = web::WebSession::open(web::Prepared{file, {}, width, height}, dir, values, 16);
    EXPECT_TRUE(session.has_value()) << session.error();
    if (!session) return;
    auto text = session->evaluate_text("running the probe", probe);
    EXPECT_TRUE(text.has_value()) << text.error();
    if (text) answer = *text;
  });
  worker.join();
  fs::remove_all(dir);
  if (!answer) return std::nullopt;
  auto json = parse(*answer);
  if (!json) return std::nullopt;
  return *json;
}

// Reads back the runtime's output properties and, for a few elements, the offsets and opacities of
// their one animation.
constexpr std::string_view kProbe = R"(
(function () {
  var page = document.documentElement.style;
  var out = { props: {}, lanes: {} };
  ["--nb-u", "--nb-safe-x", "--nb-safe-y", "--nb-room", "--nb-ink", "--nb-ink-on-bg", "--nb-accent", "--nb-bg"]
    .forEach(function (name) { out.props[name] = page.getPropertyValue(name); });
  out.classes = document.getElementById("root").className;
  out.speed = NB.speed;
  ["root", "bg", "number"].forEach(function (id) {
    var animations = document.getElementById(id).getAnimations();
    out.lanes[id] = animations.map(function (a) {
      return a.effect.getKeyframes().map(function (k) {
        return [Math.round(k.computedOffset * 1e4) / 1e4, k.opacity === undefined ? null : Number(k.opacity)];
      });
    });
  });
  return JSON.stringify(out);
})()
)";

TEST(PackRuntime, PortraitCanvasColoursAndLanesInAWebView) {
  if (auto missing = web::browser_missing()) {
    if (std::getenv("CI") != nullptr) FAIL() << *missing;
    GTEST_SKIP() << *missing;
  }
  const Pack& pack = packs::built_in().at(0);

  // A portrait canvas, a one-second clip, a dark kit text colour, a three-digit accent, an eight-digit
  // background, a kit speed that is no positive number, and a clip that chooses to fade in.
  constexpr std::string_view values = R"({"motion.speed": 0, "motion.in": "fade"})";
  const std::string html = page(pack, "chapter-card",
                                "--brand-text: #333333; --brand-accent: #0a0; --brand-background: #20202080; "
                                "--motion-speed: -2",
                                values, R"(data-duration="1" data-width="1080" data-height="1920")");
  const std::optional<Json> probe = run(html, values, 1080, 1920, kProbe);
  ASSERT_TRUE(probe.has_value()) << "the page did not report back";
  const Json expected = parse(R"({
    "props": {"--nb-u": "1px", "--nb-safe-x": "108px", "--nb-safe-y": "192px", "--nb-room": "16px",
              "--nb-ink": "#ADADAD", "--nb-ink-on-bg": "#ADADAD", "--nb-accent": "#00AA00", "--nb-bg": "#202020"},
    "classes": "nb-portrait nb-surface-solid nb-lt-bar",
    "speed": 1,
    "lanes": {
      "root": [[[0, 0], [0.4263, 1], [0.5163, 1], [0.9, 1], [1, 1]]],
      "bg": [[[0, 1], [0.35, 1], [0.6, 1], [0.95, 0], [1, 0]]],
      "number": [[[0, null], [0.0935, null], [0.4673, null], [0.5573, null], [0.8065, null], [1, null]]]
    }
  })")
                            .value();
  // The whole graphic fades in; the background's own entry gives way to it while its own exit stays.
  // The number's lane (1.3 s of moves in a 1 s clip) is scaled into 0.9 of the 0.9 s room.
  EXPECT_EQ(to_compact(*probe), to_compact(expected));
}

}  // namespace
}  // namespace corvelin
