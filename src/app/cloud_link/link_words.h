#pragma once
// What the Cloud Link pane, the export sheet, the editor's poll and the driver's dump say about links, and the
// two folders the pane reads. None of it keeps state.

#include <filesystem>
#include <string>
#include <vector>

#include "app/cloud_link/client.h"
#include "app/cloud_link/link_job.h"

namespace corvelin::app::cloud_link {

// "{count} [{title}:{status} ...]" with the spaces of each title replaced by "_".
std::string describe_list(const std::vector<LinkItem>& items);
// "15 Dec 2025": the UTC day of a time in milliseconds; empty when it is not above 0.
std::string date_words(double created_ms);
// Whether the Cloud Link service is on in the privacy switches in force.
bool visible_now();
// The word the editor's poll keeps for a job's step: "rendering" and "uploading" whatever their progress, so
// progress makes no new words; the step's key otherwise.
std::string trail_word(const job::Step& step);

namespace cloud_link_view {

// The cloud-links folder of the application-support folder, and its two parts.
std::filesystem::path root();
std::filesystem::path store();    // upload checkpoints
std::filesystem::path masters();  // kept masters and their records

}  // namespace cloud_link_view

}  // namespace corvelin::app::cloud_link
