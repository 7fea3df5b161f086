#pragma once
// Background work the editor shows: the person-matting model's download prompt, the matte state of every
// video item and the rows of the background-work list. Until the matte model and the work list are part of
// the application, the prompt never downloads and a reading finds no matte and no work.

#include <map>
#include <string>
#include <vector>

namespace corvelin::app::background {

enum class MatteOutcome { nothing_new, installed, cancelled, failed };

struct MattePrompt {
  bool downloading = false;

  MatteOutcome poll();
};

struct MatteState {
  friend bool operator==(const MatteState&, const MatteState&) = default;
};

struct WorkRow {
  friend bool operator==(const WorkRow&, const WorkRow&) = default;
};

// One reading of the open project's analysis: the matte state by media id, and the work rows.
struct WorkReading {
  std::map<std::string, MatteState> mattes;
  std::vector<WorkRow> rows;
};

WorkReading read_work();

}  // namespace corvelin::app::background
