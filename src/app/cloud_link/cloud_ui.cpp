#include "app/cloud_link/cloud_ui.h"

#include <utility>

namespace corvelin::app::cloud_link {

bool follow_job(CloudUi&) { return false; }

void copy(CloudUi& cloud, std::string link) { cloud.last_copied = std::move(link); }

void refresh(CloudUi&) {}

void quit(CloudUi&) {}

}  // namespace corvelin::app::cloud_link
