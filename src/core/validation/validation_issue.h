#pragma once
// One finding of project validation and the list a validation run fills. Errors keep a project from
// being committed; warnings are advice that comes back with the commit.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/enum_words.h"
#include "core/json/json.h"

namespace corvelin {

enum class Severity { error, warning };

template <>
struct EnumWords<Severity> {
  static constexpr std::string_view type_name = "Severity";
  static constexpr std::array words = {EnumWord<Severity>{Severity::error, "error"},
                                       EnumWord<Severity>{Severity::warning, "warning"}};
};

struct ValidationIssue {
  std::string message;
  Severity severity = Severity::error;
  std::optional<std::string> objectID;  // the object the finding is about; none for the whole project

  // {"message", "objectID" (left out when absent), "severity"}.
  Json to_json() const;

  friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};

// A list of issues as a JSON array, in list order.
Json issues_to_json(const std::vector<ValidationIssue>& issues);

// The list a validation run appends to.
struct Issues {
  std::vector<ValidationIssue> list;

  void error(std::string message, std::optional<std::string_view> objectID);
  void warning(std::string message, std::optional<std::string_view> objectID);
  void append(std::vector<ValidationIssue> more);
};

}  // namespace corvelin
