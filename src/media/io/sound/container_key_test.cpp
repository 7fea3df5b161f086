/*
 * Pins the whole key text for an integer and a float layout. Both rate forms matter: a whole 44100
 * prints with a trailing .0, while 22050.5 keeps its own fraction.
 */
#include "media/io/sound/container_key.h"

#include <gtest/gtest.h>

#include <string>

namespace corvelin::av::audio::portable {
namespace {

TEST(ContainerKey, NamesRateChannelsBitsAndFlags) {
  PcmFacts wav;
  wav.layout = PcmLayout{3, false, false, false};
  wav.sample_rate = 44'100;
  wav.channels = 2;
  wav.flags = 12;
  EXPECT_EQ(container_key(wav), "lpcm 44100.0 Hz 2 ch 24 bit flags 12 frames 1");
  PcmFacts aiff_float;
  aiff_float.layout = PcmLayout{4, true, true, false};
  aiff_float.sample_rate = 22'050.5;
  aiff_float.channels = 1;
  aiff_float.flags = 11;
  EXPECT_EQ(container_key(aiff_float), "lpcm 22050.5 Hz 1 ch 32 bit flags 11 frames 1");
}

}  // namespace
}  // namespace corvelin::av::audio::portable
