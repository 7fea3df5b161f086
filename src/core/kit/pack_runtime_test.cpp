// Loads a template of the built-in pack, put together with the pack's base style and runtime script, in
// the system's headless Chromium (when it is installed) and checks what the runtime derives: units and
// safe insets of a portrait canvas, readable colours from kit properties, and the timing of lanes in a
// short clip. The page is a local file; nothing is fetched.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/kit/packs.h"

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
                 std::string_view canvas, std::string_view probe) {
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
  text = replaced(std::move(text), R"(data-duration="3.5" data-width="1920" data-height="1080")", canvas);
  return replaced(std::move(text), "</body>", fmt::format("<script>{}</script>\n</body>", probe));
}

std::string chromium() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(path, X_OK) == 0) return path;
  return {};
}

// The probe's JSON, written into the page as the text of <pre id="probe">.
std::optional<Json> run(const std::string& browser, const std::string& html) {
  const fs::path dir = fs::temp_directory_path() / ("corvelin-pack-page-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "page.html";
  std::ofstream(file) << html;
  const std::string command = fmt::format(
      "timeout 180 '{}' --headless --disable-gpu --no-sandbox --no-first-run --disable-background-networking "
      "--disable-component-update --user-data-dir='{}' --dump-dom 'file://{}' 2>/dev/null",
      browser, (dir / "profile").native(), file.native());
  std::string dom;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), out)) dom.append(buffer.data(), n);
    ::pclose(out);
  }
  fs::remove_all(dir);
  const std::size_t start = dom.find("<pre id=\"probe\">");
  const std::size_t end = dom.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) return std::nullopt;
  const std::size_t body = start + std::string_view("<pre id=\"probe\">").size();
  auto json = parse(std::string_view(dom).substr(body, end - body));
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
  var pre = document.createElement("pre");
  pre.id = "probe";
  pre.textContent = JSON.stringify(out);
  document.body.appendChild(pre);
})();
)";

TEST(PackRuntime, PortraitCanvasColoursAndLanesInAWebView) {
  const std::string browser = chromium();
  if (browser.empty()) GTEST_SKIP() << "no headless Chromium on this system";
  const Pack& pack = packs::built_in().at(0);

  // A portrait canvas, a one-second clip, a dark kit text colour, a three-digit accent, an eight-digit
  // background, a kit speed that is no positive number, and a clip that chooses to fade in.
  const std::string html = page(pack, "chapter-card",
                                "--brand-text: #333333; --brand-accent: #0a0; --brand-background: #20202080; "
                                "--motion-speed: -2",
                                R"({"motion.speed": 0, "motion.in": "fade"})",
                                R"(data-duration="1" data-width="1080" data-height="1920")", kProbe);
  const std::optional<Json> probe = run(browser, html);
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
