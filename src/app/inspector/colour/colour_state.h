#pragma once
// The colour mode's memory between two readings of its panel, for as long as a project stays open: the
// take picked by hand, the camera takes of the current snapshot, the looks on disk, the mixer colour on
// show, the sections switched off for comparing and the takes ticked for copying. It decides which take
// is on show and makes the key that tells the inspector whether the panel must be read again. Used on the
// editor's thread only; the takes and the scan are shared read-only, so a panel being drawn keeps the
// values it was read from.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/inspector/colour/camera_takes.h"
#include "app/inspector/colour/looks.h"

namespace corvelin {
struct Project;
}
namespace corvelin::format {
enum class SVGradeSection;
}

namespace corvelin::app::inspector {
enum class Tab : std::uint8_t;
}

namespace corvelin::app::inspector::colour {

// A take picked in the Takes tab, with what was true when it was picked.
struct ChosenTake {
  std::string take;
  std::optional<std::string> shown;  // the take under the playhead then (followed onto the picked one)
  std::set<std::string> selection;

  friend bool operator==(const ChosenTake&, const ChosenTake&) = default;
};

// The colour part of the inspector's cache key.
struct ColourKey {
  std::optional<std::string> take;
  std::uint64_t mixer = 0;
  std::set<format::SVGradeSection> compare;
  std::set<std::string> ticked;
  std::uint64_t looks_version = 0;
  std::uint8_t tab = 0;

  friend bool operator==(const ColourKey&, const ColourKey&) = default;
};

// `identity` names a project snapshot: it differs whenever the project does.
class ColourState {
 public:
  using Takes = std::shared_ptr<const std::vector<CameraTake>>;

  // The snapshot's camera takes, made again only when the identity changed.
  Takes takes(const Project& project, std::uint64_t identity);

  // The take to grade: a pick while it applies (same selection, its take still there, the playhead not
  // moved onto another take), else the take of the focused or first selected clip, else the take under
  // the playhead, else the first take. A pick that no longer applies is dropped.
  std::optional<std::string> take_on_show(const Project& project, std::uint64_t identity,
                                          const std::set<std::string>& selection,
                                          const std::optional<std::string>& focused, double playhead);
  void choose(const Project& project, std::uint64_t identity, std::string take, std::set<std::string> selection,
              double playhead);
  std::optional<std::string> take_name(const Project& project, std::uint64_t identity, std::string_view take);

  ColourKey key(const std::optional<std::string>& take, Tab tab) const;

  // Keeps the scan and raises the looks version, unless it lists the same files (path, name, time and
  // place, in the same order) and the same unreadable count.
  void set_looks(LookScan scan);

  const std::shared_ptr<const LookScan>& looks() const { return looks_; }
  std::uint64_t looks_version() const { return looks_version_; }
  const std::optional<ChosenTake>& chosen() const { return chosen_; }

  // The mixer colour on show as the panel uses it: indexes above 7 mean 7 (Magenta).
  std::size_t mixer_colour() const { return mixer > 7 ? 7 : static_cast<std::size_t>(mixer); }

  // Written by the colour views.
  std::uint64_t mixer = 0;
  std::set<format::SVGradeSection> compare;
  std::set<std::string> ticked;

 private:
  std::optional<ChosenTake> chosen_;
  std::shared_ptr<const LookScan> looks_ = std::make_shared<const LookScan>();
  std::optional<std::uint64_t> takes_key_;
  Takes takes_;
  std::uint64_t looks_version_ = 0;
};

}  // namespace corvelin::app::inspector::colour
