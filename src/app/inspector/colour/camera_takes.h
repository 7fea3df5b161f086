#pragma once
// The camera takes of a project: the camera media items a grade is made for (a grade lives in a media
// item's look, so every clip cut from the recording shows it), what each is called, how many clips use
// it, their order, which take a clip belongs to and which one lies under the playhead. All read from one
// project snapshot; nothing here changes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector::colour {

struct CameraTake {
  std::optional<double> first_start;  // seconds: the earliest start of a video-track clip showing it
  std::string id;                     // the media item's id
  std::string name;                   // "Take 3", "Take 3 · A.mov", or the file name
  std::string file;                   // the last component of the media path
  std::uint64_t clips = 0;            // clips on the video tracks showing it
  bool rejected = false;              // its production take is marked rejected
  bool graded = false;                // its look holds an effect

  friend bool operator==(const CameraTake&, const CameraTake&) = default;
};

// Camera items (video kind, with video, camera role), numbered takes first by take number, then by file
// name; names made unique with the file name where two numbered takes share one.
std::vector<CameraTake> camera_takes(const Project& project);

// The take of the first video track holding a media clip of a take that covers the playhead (end
// exclusive); none for no takes.
std::optional<std::string> take_at(const Project& project, const std::vector<CameraTake>& takes, double seconds);

// The take the clip shows, else the take of the first clip of its link group that shows one.
std::optional<std::string> take_of_clip(const Project& project, const std::vector<CameraTake>& takes,
                                        std::string_view clip);

// "not on the timeline", "1 clip", "{} clips".
std::string clips_text(std::uint64_t count);

}  // namespace corvelin::app::inspector::colour
