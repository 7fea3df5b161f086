#pragma once
// One reading of the open project's analysis for the background work: the work rows, and the matte state of
// every camera take by media id.

#include <map>
#include <string>
#include <vector>

#include "app/background/model/matte_state.h"
#include "app/background/model/work.h"

namespace corvelin {
class MediaAnalysis;
struct Project;
}  // namespace corvelin

namespace corvelin::app::background {

struct WorkReading {
  std::map<std::string, MatteState> mattes;
  std::vector<WorkRow> rows;
};

// Reads the job list once and each camera take's matte analysis, job message and fallback record.
WorkReading read_work(const MediaAnalysis& analysis, const Project& project);

}  // namespace corvelin::app::background
