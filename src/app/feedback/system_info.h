#pragma once
// The facts about this computer that go with a feedback message.

#include <string>
#include <string_view>

namespace corvelin::app::feedback {

struct SystemInfo {
  std::string app_version;
  std::string build;
  std::string system;      // PRETTY_NAME of /etc/os-release, else "Linux"
  std::string chip_words;  // the processor's model name, else the machine's word
  std::string arch;        // the machine's word, such as "x86_64"

  static SystemInfo here();
  // "Nimbrello {version} ({build})", the system, the chip words: three lines.
  std::string summary() const;

  // The readers behind `here`, given the files' text; empty when they hold no answer.
  static std::string pretty_name(std::string_view os_release);
  static std::string model_name(std::string_view cpuinfo);
};

}  // namespace corvelin::app::feedback
