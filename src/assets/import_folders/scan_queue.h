#pragma once
// What a scan of an import folder or of the shared library changed in the catalogue.

#include <string>
#include <vector>

namespace corvelin {

struct ImportScanReport {
  std::vector<std::string> removed;  // asset ids whose files are gone
  std::vector<std::string> changed;  // asset ids whose files changed

  friend bool operator==(const ImportScanReport&, const ImportScanReport&) = default;
};

}  // namespace corvelin
