/*
 * Picks the bundled fonts out of the compiled-in table, hands them to the text system and reports
 * which requests they answer. The report is written against FaceLookup, so the same counting
 * serves a real text system behind an adapter and a table of prepared answers. Registration comes
 * before the report, because the report asks for faces at that moment and would otherwise describe
 * the system without the set.
 */
#include "app/shell/fonts.h"

#include <array>

#include <fmt/format.h>

#include "core/log/log.h"
#include "ui/text/app_font_table.h"
#include "ui/text/text_system.h"

namespace corvelin::app::fonts {
namespace {

constexpr std::array kFileNames{
    "FunnelDisplay-Light.ttf", "FunnelDisplay-Regular.ttf",   "FunnelDisplay-Medium.ttf", "FunnelDisplay-SemiBold.ttf",
    "FunnelDisplay-Bold.ttf",  "FunnelDisplay-ExtraBold.ttf", "SometypeMono-Regular.ttf",
};
constexpr std::array kInterfaceWeights{300.0f, 400.0f, 500.0f, 600.0f, 700.0f, 800.0f};

class TextSystemFaces final : public FaceLookup {
 public:
  explicit TextSystemFaces(ui::TextSystem& text_system) : text_system_(text_system) {}

  std::optional<Face> face(std::string_view family, float weight) override {
    ui::FontRequest request;
    request.family = std::string(family);
    request.weight = weight;
    auto id = text_system_.font_id(request);
    if (!id) return std::nullopt;
    return Face{id->value, text_system_.family_name(*id)};
  }

 private:
  ui::TextSystem& text_system_;
};

// The face's id when the family itself answers.
std::optional<std::uint32_t> own_face(FaceLookup& faces, std::string_view family, float weight) {
  auto face = faces.face(family, weight);
  // The answer may come from a fallback family, so only an exact match of the family name counts
  // as the set resolving.
  if (!face || face->family != family) return std::nullopt;
  return face->id;
}

}  // namespace

std::vector<ui::FontFile> files() {
  std::vector<ui::FontFile> found;
  const auto table = app_font_table();
  // Looping over the names on the outside gives the result their order, whatever the order of the
  // table.
  for (const char* name : kFileNames) {
    for (const EmbeddedFile& file : table) {
      if (file.path == name) found.push_back(ui::FontFile::built_in(file.bytes));
    }
  }
  return found;
}

void register_files(ui::TextSystem& text_system) {
  const std::vector<ui::FontFile> set = files();
  if (auto added = text_system.add_fonts(set); !added) {
    log::warn("corvelin_app::fonts", fmt::format("bundled fonts not registered: {}", added.error()));
  }
  log::diagnostic(fmt::format("fonts: {}", described(text_system)));
}

std::string described(FaceLookup& faces) {
  std::vector<std::uint32_t> ids;
  for (float weight : kInterfaceWeights) {
    if (auto id = own_face(faces, kInterfaceFamily, weight)) ids.push_back(*id);
  }
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Comparing with the previous id is enough because weights are asked in ascending order: ids 1
    // 2 3 4 5 5 count as 5 faces.
    if (i == 0 || ids[i] != ids[i - 1]) ++distinct;
  }
  const bool mono = own_face(faces, kMonospaceFamily, 400).has_value();
  // The 6 is part of the format text, so a change to the list of weights has to be made here too.
  return fmt::format("{} {} of 6 weights resolve ({} faces), {} {}", kInterfaceFamily, ids.size(), distinct,
                     kMonospaceFamily, mono ? "yes" : "fell back");
}

std::string described(ui::TextSystem& text_system) {
  TextSystemFaces faces(text_system);
  return described(faces);
}

}  // namespace corvelin::app::fonts
