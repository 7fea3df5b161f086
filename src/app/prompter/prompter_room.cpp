#include "app/prompter/prompter_room.h"

namespace corvelin::app::prompter {

bool PrompterRoom::running() const { return false; }

std::vector<corvelin::prompter::LinkEvent> PrompterRoom::poll() { return {}; }

void PrompterRoom::stop() {}

void PrompterRoom::send(const corvelin::prompter::ToPrompter&) {}

void PrompterRoom::set_script(const std::optional<PrompterScript>&) {}

std::optional<corvelin::prompter::LinkSender> PrompterRoom::sender() const { return std::nullopt; }

}  // namespace corvelin::app::prompter
