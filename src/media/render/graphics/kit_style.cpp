/*
 * Turns a kit's CSS and fonts into a style with a digest, glass settings and a block for a page's
 * head. Project and kit each gather font paths in a fixed order, `fonts_of` keeps the usable ones
 * and `create` builds the style. The head block points at the files by folder and name only, so
 * `copy_fonts` must have put them under the page's folder before the page can load them.
 */
#include "media/render/graphics/kit_style.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/hash/sha256.h"
#include "core/json/utf8.h"
#include "core/kit/css_text.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/text/unicode_text.h"
#include "media/render/graphics/file_hash.h"
#include "media/text/fonts/font_files.h"

namespace corvelin::kit_style {
namespace {

namespace fs = std::filesystem;

std::string name_text(const fs::path& path) { return utf8::lossy(path.filename().native()); }

// Inside a <style> element a "<" could end it: CSS reads the escape as the same character.
void append_style_safe(std::string& out, std::string_view text) {
  for (const char c : text) {
    // "</style>" comes out as "\3c /style>". The space ends the escape, so a following hex digit
    // isn't read as part of it.
    if (c == '<')
      out += "\\3c ";
    else
      out += c;
  }
}

void append_family(std::string& out, std::string_view family) {
  std::string quoted;
  // Quoted first and escaped second, so the backslash that stands for "<" is not itself put
  // through the quoting.
  append_css_string(quoted, family);
  append_style_safe(out, quoted);
}

std::string url_escaped(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // Unsigned, so bytes above 127 don't turn negative: a space gives %20 and an "é" in UTF-8
    // gives %C3%A9.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_')
      out += c;
    else
      out += fmt::format("%{:02X}", b);
  }
  return out;
}

}  // namespace

std::optional<std::string> font_format(const fs::path& path) {
  auto extension = text::font_extension(path);
  if (extension == "ttf") return "truetype";
  if (extension == "otf") return "opentype";
  if (extension == "ttc") return "collection";
  return extension;  // "woff", "woff2" or none
}

std::optional<KitStyle> KitStyle::create(std::string css, std::vector<KitFont> fonts) {
  // Fonts alone are enough for a style, and so is CSS alone; only a kit with neither has none.
  if (trim_whitespace_and_newlines(css).empty() && fonts.empty()) return std::nullopt;
  // The digest covers the CSS as given and each font's name, content hash, family, weight and
  // slant, but not its path, so the same fonts in another folder give the same digest. Their order
  // counts, which is why the callers sort. A change to this layout changes every digest.
  std::string text = "faces 2\ncss\n" + css;
  for (const auto& f : fonts)
    text += fmt::format("font {} {} {} {} {}\n", f.file, f.hash, f.family, f.weight, f.italic ? "true" : "false");
  KitStyle style;
  style.digest = sha256_hex(text);
  style.glass = KitGlass::from_css(css);
  // Moved only after the digest and the glass have been read from it.
  style.css = std::move(css);
  style.fonts = std::move(fonts);
  return style;
}

std::optional<KitStyle> KitStyle::for_project(const Project& project, const fs::path& folder) {
  const auto link = KitRef::of(project.metadata);
  if (!link) return std::nullopt;
  std::string css = css_for_project(project.metadata, folder);
  std::vector<fs::path> paths;
  if (const auto fonts = pinned_kit_path(folder, link->path, "fonts")) {
    std::error_code ec;
    fs::directory_iterator it(*fonts, ec);
    // A folder that can't be opened gives no paths, and an error on the way ends the loop with
    // those found so far; neither stops the style from being made.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) paths.push_back(it->path());
    // A directory lists its files in no set order, and without sorting the digest could differ
    // between machines.
    std::sort(paths.begin(), paths.end());
  }
  return create(std::move(css), fonts_of(paths));
}

std::optional<KitStyle> KitStyle::for_kit(const Tokens& kit, const std::vector<fs::path>& font_files) {
  std::vector<std::pair<std::string, fs::path>> named;
  for (const auto& path : font_files)
    if (path.has_filename()) named.emplace_back(name_text(path), path);
  // Sorted by file name, since the files may come from different folders; equal names fall back to
  // the path.
  std::sort(named.begin(), named.end());
  std::vector<fs::path> paths;
  for (auto& [name, path] : named) paths.push_back(std::move(path));
  return create(Tokens::from_kit(kit).css_custom_properties(), fonts_of(paths));
}

std::vector<KitFont> KitStyle::fonts_of(const std::vector<fs::path>& paths) {
  std::vector<KitFont> fonts;
  for (const auto& path : paths) {
    std::error_code ec;
    // A file with an unknown extension, no readable face or no hash is left out quietly, so one
    // bad font doesn't cost the kit its style. The cheap checks come before those that read the
    // file.
    if (!fs::is_regular_file(path, ec) || !font_format(path)) continue;
    const auto face = text::first_face_in_file(path);
    if (!face) continue;
    auto hash = file_hash(path);
    if (!hash) continue;
    fonts.push_back({path, name_text(path), face->family, face->weight, face->italic, std::move(*hash)});
  }
  return fonts;
}

std::string KitStyle::head_block() const {
  std::string out = "<style data-nimbrello-kit>\n";
  if (!trim_whitespace_and_newlines(css).empty()) {
    out += ":root {\n";
    std::size_t from = 0;
    // Blank lines are dropped and the others are trimmed and indented by two spaces. The digest
    // was taken from the CSS before this, so it follows the source text and not this layout.
    while (from <= css.size()) {
      const std::size_t end = std::min(css.find('\n', from), css.size());
      std::string_view line = std::string_view(css).substr(from, end - from);
      from = end + 1;
      if (line.ends_with('\r')) line.remove_suffix(1);
      line = trim_whitespace_and_newlines(line);
      if (line.empty()) continue;
      out += "  ";
      append_style_safe(out, line);
      out += '\n';
    }
    out += "}\n";
  }
  for (const auto& f : fonts) {
    // An upright font that is the only one of its family is declared for weights 1 to 1000, so a
    // request for 700 is met by it without a synthetic bold. With a 400 and a 700 in the family,
    // each keeps its own weight so that the browser can choose; an italic always does.
    const bool alone =
        std::count_if(fonts.begin(), fonts.end(), [&](const KitFont& o) { return o.family == f.family; }) == 1;
    out += "@font-face { font-family: ";
    append_family(out, f.family);
    out += fmt::format(
        "; src: url(\"{}/{}\") format(\"{}\"); font-weight: {}; font-style: {}; font-display: block; }}\n", kFontFolder,
        url_escaped(f.file), font_format(f.path).value_or("truetype"),
        !f.italic && alone ? std::string("1 1000") : std::to_string(f.weight), f.italic ? "italic" : "normal");
  }
  out += "</style>\n";
  return out;
}

Result<void, std::string> KitStyle::copy_fonts(const fs::path& folder) const {
  // Without fonts no folder is made.
  if (fonts.empty()) return {};
  const fs::path target = folder / kFontFolder;
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return unexpected(fmt::format("can't make the kit's font folder: {}", ec.message()));
  for (const auto& f : fonts) {
    // Overwriting lets the same folder be filled again. The first failure ends the copying, and
    // fonts already copied stay where they are.
    fs::copy_file(f.path, target / f.file, fs::copy_options::overwrite_existing, ec);
    if (ec) return unexpected(fmt::format("can't copy the kit's font {} ({})", f.file, ec.message()));
  }
  return {};
}

}  // namespace corvelin::kit_style
