#include "app/prompter/prompter_settings.h"

namespace corvelin::app::prompter {

void PrompterSettings::save_into(Settings&) const {}

}  // namespace corvelin::app::prompter
