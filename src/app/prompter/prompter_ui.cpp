#include "app/prompter/prompter_ui.h"

namespace corvelin::app::prompter {

PrompterUi PrompterUi::create(const Settings& settings) {
  PrompterUi ui;
  ui.settings = PrompterSettings::from_settings(settings);
  return ui;
}

}  // namespace corvelin::app::prompter
