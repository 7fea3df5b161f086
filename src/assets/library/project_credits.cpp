/*
 * Builds the copyable credits text by sorting entries into two groups, those that need a credit
 * and the rest, and gathers the ids and paths of a project's media. Both functions leave their
 * input alone and return new values.
 */
#include "assets/library/project_credits.h"

#include "core/model/project.h"

namespace corvelin {

std::string ProjectCredits::text(const ProjectCredits& credits, bool include_thanks) {
  std::vector<std::string_view> credit_lines;
  std::vector<std::string_view> thanks_lines;
  for (const ProjectCreditsEntry& entry : credits.entries) {
    if (entry.needs_credit)
      credit_lines.push_back(entry.credit_line);
    else if (include_thanks)
      thanks_lines.push_back(entry.credit_line);
  }
  if (credit_lines.empty() && thanks_lines.empty()) return {};
  // The heading stays even when just thanks lines remain. A needed line A and a thanked line B
  // give "Credits", A, an empty line, "Thanks to", B.
  std::vector<std::string_view> lines{"Credits"};
  lines.insert(lines.end(), credit_lines.begin(), credit_lines.end());
  if (!thanks_lines.empty()) {
    if (!credit_lines.empty()) lines.push_back("");
    lines.push_back("Thanks to");
    lines.insert(lines.end(), thanks_lines.begin(), thanks_lines.end());
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::pair<std::set<std::string>, std::set<std::string>> credit_media_sets(const Project& project) {
  std::pair<std::set<std::string>, std::set<std::string>> sets;
  for (const MediaItem& item : project.media) {
    sets.first.insert(item.id);
    sets.second.insert(item.path);
  }
  return sets;
}

}  // namespace corvelin
