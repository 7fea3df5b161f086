#pragma once
// The prompter tab's and the Script tab's state. Until the prompter room is part of the application, the
// prompter tab is built from the settings and keeps nothing of them.

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::prompter {

struct PrompterUi {
  static PrompterUi create(const Settings& settings);
};

struct ScriptUi {};

}  // namespace corvelin::app::prompter
