#pragma once
// The person's own kits: a new kit (from the defaults or as a copy of another kit's newest version), an
// edited kit saved as its next version, and a kit deleted by moving its folder to the Trash. Every call
// reads the library anew; a check-only run writes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/errors/service_error.h"
#include "api/kits/kit_edit.h"
#include "api/kits/kit_library.h"
#include "core/result.h"

namespace corvelin {

struct KitEditResult {
  std::string kit;
  std::string name;
  std::string folder;  // the written version folder; empty in a check-only run
  std::vector<std::string> changes;
  std::vector<std::string> notes;
  std::int64_t version = 0;
  std::int64_t projects = 0;  // recorded projects left on an earlier version
  bool check_only = false;

  friend bool operator==(const KitEditResult&, const KitEditResult&) = default;
};

struct KitDeleteResult {
  std::string kit;
  std::string name;
  std::string trash_path;
  std::vector<std::string> projects;  // still following the kit (a forced delete only)

  std::string readable_text() const;

  friend bool operator==(const KitDeleteResult&, const KitDeleteResult&) = default;
};

namespace kits {

Result<KitEditResult, ServiceError> new_kit(const KitLibrary& library, std::string_view name,
                                            const std::optional<std::string>& from, const KitEdit& edit,
                                            bool check_only);
Result<KitEditResult, ServiceError> edit_kit(const KitLibrary& library, std::string_view kit, const KitEdit& edit,
                                             bool check_only);
Result<KitDeleteResult, ServiceError> delete_kit(const KitLibrary& library, std::string_view kit, bool force);
// The names of the recorded projects whose file still follows the kit, in recorded order.
std::vector<std::string> projects_on(const KitLibrary& library, std::string_view kit);

}  // namespace kits
}  // namespace corvelin
