/*
 * Pins down two naming rules of the sound backends: how recording devices with repeated names get
 * distinct ids, and when an output counts as the machine's own speakers.
 */
#include <gtest/gtest.h>

#include "record/sound/portaudio_microphones.h"
#include "record/sound/pulse_sound_server.h"

namespace corvelin::record::sound {
namespace {

TEST(DeviceIds, RepeatedNamesAreNumberedInOrder) {
  // The count runs per host API and name together: the third ALSA USB Mic becomes #3, while the
  // JACK one in between stays unnumbered.
  EXPECT_EQ(
      unique_device_ids(
          {{"ALSA", "USB Mic"}, {"ALSA", "default"}, {"ALSA", "USB Mic"}, {"JACK", "USB Mic"}, {"ALSA", "USB Mic"}}),
      (std::vector<std::string>{"ALSA:USB Mic", "ALSA:default", "ALSA:USB Mic #2", "JACK:USB Mic", "ALSA:USB Mic #3"}));
}

TEST(OutputSpeakers, TheActivePortOrABuiltInDeviceWithoutHeadphonesDecides) {
  using K = PortKind;
  struct Case {
    const char* name;
    OutputDevice device;
    bool speakers;
  };
  // An internal device without ports counts as speakers, yet one whose only port is an inactive
  // headphone port does not. An active port named as a speaker is enough even when the device's
  // own text is empty.
  const Case cases[] = {
      {"built-in speaker port", {"internal", {{"analog-output-speaker", K::speaker, true}}}, true},
      {"built-in headphones active",
       {"internal", {{"analog-output-speaker", K::speaker, false}, {"analog-output-headphones", K::headphones, true}}},
       false},
      {"speaker by name only", {"", {{"Speaker Out", K::other, true}}}, true},
      {"headphones by name", {"internal", {{"analog-output-Headphone", K::other, false}}}, false},
      {"built in, no ports", {"internal", {}}, true},
      {"usb headset", {"headset", {{"analog-output", K::other, true}}}, false},
      {"hdmi", {"", {{"hdmi-output-0", K::other, true}}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(plays_through_speakers(c.device), c.speakers) << c.name;
}

}  // namespace
}  // namespace corvelin::record::sound
