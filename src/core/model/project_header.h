#pragma once
// The part of a project that the project update command changes: its name and its metadata.

#include <map>
#include <string>

#include "core/json/json_codec.h"

namespace corvelin {

struct ProjectHeader {
  std::string name;
  std::map<std::string, std::string> metadata;

  friend bool operator==(const ProjectHeader&, const ProjectHeader&) = default;
};

// As JSON: {"metadata": {text: text, ...}, "name": text}. Both members are required; others are not read.
template <>
struct JsonCodec<ProjectHeader> {
  static Result<ProjectHeader, DecodeError> read(const Json& j);
  static Json write(const ProjectHeader& h);
};

}  // namespace corvelin
