#pragma once
// Measuring where a graphic's text fields lie: what a measurement is given (copies, so it can run off the
// UI thread), what it answers, and the seam that does it. The application's measurer renders the
// composition in the headless browser; tests hand in their own.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/graphics_mode/template_boxes.h"
#include "core/result.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::graphics_mode_view {

struct MeasureJob {
  std::string clip;
  std::filesystem::path project_folder;  // the folder of the open project's file
  std::string composition;               // the composition file's path as the clip stores it
  std::string variables;                 // the graphic's values as compact JSON
  std::vector<std::string> selectors;    // in the order measurements refer to them
  std::shared_ptr<const Project> project;
  std::filesystem::path scratch_parent;  // where the scratch folder is made: the system's temporary folder
};

struct MeasuredBoxes {
  double width = 0;  // the composition's size in pixels
  double height = 0;
  std::vector<graphics_mode::Measurement> boxes;

  friend bool operator==(const MeasuredBoxes&, const MeasuredBoxes&) = default;
};

class FieldMeasurer {
 public:
  virtual ~FieldMeasurer() = default;
  // Runs on the background executor; the error is a sentence fragment for the status line.
  virtual Result<MeasuredBoxes, std::string> measure(const MeasureJob& job) const = 0;
};

// Through the headless browser, in a scratch folder of its own that is removed afterwards.
std::shared_ptr<const FieldMeasurer> web_view_measurer();

// The composition's text, read only from a regular file inside the project folder of at most 16 MiB; else
// "can't read the graphic's composition: {why}".
Result<std::string, std::string> read_composition(const std::filesystem::path& project_folder, std::string_view stored);

// A new folder "nimbrello-fieldboxes-{pid}-{n}" under the parent, made with mode 0700 by this process:
// a name that is taken (by a folder, a file or a link) is passed over for the next n.
Result<std::filesystem::path, std::string> make_scratch_folder(const std::filesystem::path& parent);

}  // namespace corvelin::app::graphics_mode_view
