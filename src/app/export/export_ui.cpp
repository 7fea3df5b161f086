#include "app/export/export_ui.h"

namespace corvelin::app::exporting {

ExportUi ExportUi::create(const Settings&, const std::filesystem::path&) { return {}; }

}  // namespace corvelin::app::exporting
