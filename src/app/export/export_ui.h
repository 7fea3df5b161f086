#pragma once
// The export sheet, its queue and its cloud-link part. Until export is part of the application it is the
// cloud-link part alone.

#include <filesystem>

#include "app/cloud_link/cloud_ui.h"

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::exporting {

struct ExportUi {
  cloud_link::CloudUi cloud;

  static ExportUi create(const Settings& settings, const std::filesystem::path& support);
};

}  // namespace corvelin::app::exporting
