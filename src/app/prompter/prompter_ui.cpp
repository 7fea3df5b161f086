#include "app/prompter/prompter_ui.h"

namespace corvelin::app::prompter {

PrompterUi PrompterUi::create(const Settings&) { return {}; }

}  // namespace corvelin::app::prompter
