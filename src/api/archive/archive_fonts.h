#pragma once
// The fonts an archive carries: which families a project's text clips use, which families are the
// system's own (nothing to copy), which font files in a folder hold a family, and where on this machine
// the files of a family lie.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/seams/render_backend.h"

namespace corvelin {

struct Project;
struct TextContent;

// The answer of a fonts locator, in this case order.
struct FontLookup {
  struct System {
    friend bool operator==(const System&, const System&) = default;
  };
  struct Files {
    std::vector<std::string> paths;  // in the order found
    friend bool operator==(const Files&, const Files&) = default;
  };
  struct Missing {
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  std::variant<System, Files, Missing> value;

  friend bool operator==(const FontLookup&, const FontLookup&) = default;
};

// Every face of one font file as (PostScript name, family name).
using FaceList = std::vector<seams::FontFace>;
using FacesOf = std::function<FaceList(const std::filesystem::path&)>;

class FontLocating {
 public:
  virtual ~FontLocating() = default;
  virtual FontLookup locate(const std::string& family) = 0;
  virtual FaceList faces(const std::filesystem::path& file) = 0;
};

namespace archive_fonts {

// Family name to the ids of the text clips of the video tracks that use it, in track and clip order.
std::map<std::string, std::vector<std::string>> families(const Project& project);
// The font a text is drawn with: its own style over its built-in preset's (matched ignoring case), over
// the built-in defaults.
std::string family(const TextContent& text);
// Families that are the system's: the empty name, the default text family's names ("system", "sf pro",
// "sf pro display" and their kin) and fontconfig's generic names, in any letter case.
bool is_system_name(std::string_view family);
// By the extension alone: ttf, otf, ttc, woff, woff2 (any case).
bool is_font_file(const std::filesystem::path& path);
// Whether some face's family name, or else its PostScript name, is the family (ignoring case).
bool file_holds(const std::filesystem::path& path, std::string_view family, const FacesOf& faces);
// Font files directly in the folder that hold the family, sorted.
std::vector<std::filesystem::path> files_in(std::string_view family, const std::filesystem::path& folder,
                                            const FacesOf& faces);
// Font files anywhere under the folder that hold the family, sorted. Hidden names, package folders and
// the top-level names to skip are passed over; links are taken as files, never followed as folders.
std::vector<std::filesystem::path> files_under(std::string_view family, const std::filesystem::path& folder,
                                               const std::vector<std::string>& skip_at_top, const FacesOf& faces);

}  // namespace archive_fonts

// The locator of one archive run: installed fonts through the render backend (fontconfig), then the
// shared library's fonts folder, then the asset library.
class InstalledFonts final : public FontLocating {
 public:
  InstalledFonts(std::optional<std::filesystem::path> asset_root, std::optional<std::filesystem::path> shared_library,
                 std::shared_ptr<seams::RenderBackend> render,
                 std::vector<std::filesystem::path> built_in_folders = {});
  // A run's locator, the program's built-in card-font folder counted as built in.
  static std::shared_ptr<InstalledFonts> with_built_in(std::optional<std::filesystem::path> asset_root,
                                                       std::optional<std::filesystem::path> shared_library,
                                                       std::shared_ptr<seams::RenderBackend> render);
  // No asset root and no shared library until the engine locates them; the process's render backend.
  static std::shared_ptr<InstalledFonts> defaults();

  FontLookup locate(const std::string& family) override;
  FaceList faces(const std::filesystem::path& file) override;

 private:
  std::optional<std::filesystem::path> asset_root_;
  std::optional<std::filesystem::path> shared_library_;
  std::shared_ptr<seams::RenderBackend> render_;
  // Files here are the program's own fonts: every machine that runs it has them.
  std::vector<std::filesystem::path> built_in_folders_;
};

}  // namespace corvelin
