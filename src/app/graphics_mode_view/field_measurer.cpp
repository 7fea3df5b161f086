#include "app/graphics_mode_view/field_measurer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/files/project_folder.h"
#include "core/files/read_whole_file.h"
#include "core/model/project.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/render/graphics/kit_style.h"

namespace corvelin::app::graphics_mode_view {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMostCompositionBytes = 16ull << 20;
// Names already taken are passed over; this many in a row means something else is wrong.
constexpr int kScratchTries = 1000;

std::atomic<std::uint64_t> scratch_counter{0};

Result<std::string, std::string> unreadable(std::string why) {
  return unexpected(fmt::format("can't read the graphic's composition: {}", why));
}

std::string why_not() { return std::error_code(errno, std::generic_category()).message(); }

bool inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (d->empty()) continue;  // a trailing separator
    if (f == file.end() || *f != *d) return false;
  }
  return f != file.end();
}

class WebViewMeasurer final : public FieldMeasurer {
 public:
  Result<MeasuredBoxes, std::string> measure(const MeasureJob& job) const override {
    const std::string html = TRY(read_composition(job.project_folder, job.composition));
    const std::optional<kit_style::KitStyle> kit =
        job.project ? kit_style::KitStyle::for_project(*job.project, job.project_folder) : std::nullopt;
    const fs::path scratch = TRY(make_scratch_folder(job.scratch_parent));
    auto measured = graphics_cache::field_boxes(html, job.variables, kit ? &*kit : nullptr, job.selectors, scratch);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);  // the measure removes it too, but not on every failure
    if (!measured) return unexpected(std::move(measured.error()));
    MeasuredBoxes out{measured->width, measured->height, {}};
    out.boxes.reserve(measured->boxes.size());
    for (const graphics_cache::MeasuredBox& b : measured->boxes) {
      out.boxes.push_back(graphics_mode::Measurement{
          static_cast<std::size_t>(b.selector), static_cast<std::size_t>(b.element), b.left, b.top, b.width, b.height});
    }
    return out;
  }
};

}  // namespace

std::shared_ptr<const FieldMeasurer> web_view_measurer() { return std::make_shared<WebViewMeasurer>(); }

Result<std::string, std::string> read_composition(const fs::path& project_folder, std::string_view stored) {
  std::error_code error;
  const fs::path folder = fs::canonical(project_folder, error);
  if (error) return unreadable(fmt::format("the project folder: {}", error.message()));
  // Links are followed before the check, so one that leads out of the folder is refused.
  const fs::path file =
      fs::canonical(project_folder::ProjectFolder::create(project_folder).url_for_path(stored), error);
  if (error) return unreadable(error.message());
  if (!inside(file, folder)) return unreadable("it isn't inside the project folder");
  // The path is canonical already, so no link is left at its name.
  auto text = read_file_within(file, kMostCompositionBytes, LinkAtName::refuse);
  if (text) return std::move(*text);
  if (text.error() == std::errc::file_too_large) return unreadable("it's larger than 16 MiB");
  if (text.error() == std::errc::is_a_directory || text.error() == std::errc::invalid_argument)
    return unreadable("it isn't a file");
  return unreadable(text.error().message());
}

Result<fs::path, std::string> make_scratch_folder(const fs::path& parent) {
  for (int attempt = 0; attempt < kScratchTries; ++attempt) {
    const fs::path folder =
        parent / fmt::format("nimbrello-fieldboxes-{}-{}", ::getpid(), scratch_counter.fetch_add(1));
    // mkdir refuses an existing name, a link included, so the folder is always this process's own.
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return unexpected(fmt::format("can't make the measure's folder: {}", why_not()));
  }
  return unexpected(std::string("can't make the measure's folder: every name is taken"));
}

}  // namespace corvelin::app::graphics_mode_view
