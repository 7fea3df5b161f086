#pragma once
// Edits that the system makes to a twin on its own behalf carry the author "system", so that listing
// a twin's foreign edits passes them over.

#include <string>
#include <vector>

namespace corvelin {
struct EditBatch;
struct EditCommand;
}  // namespace corvelin

namespace corvelin::format {

// A batch of the label and commands by the author "system", with no expected revision or key.
EditBatch system_batch(std::string label, std::vector<EditCommand> commands);

}  // namespace corvelin::format
