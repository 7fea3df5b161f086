#pragma once
// The environment variables the agent code reads and hands to child processes, as a map ordered by name.

#include <map>
#include <string>

#include "media/io/ffmpeg/locate.h"

namespace corvelin::app::agent {

using Environment = std::map<std::string, std::string>;

// This process's environment as it is now.
using av::ffmpeg::environment_snapshot;

}  // namespace corvelin::app::agent
