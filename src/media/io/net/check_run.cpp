#include "media/io/net/check_run.h"

#include "core/files/suite_names.h"

namespace corvelin::net {

// Our test executables are not placed in a "deps" folder; CTest marks them with CORVELIN_TESTING, which the
// suite-wide test already reads.
bool running_tests() { return suite_names::is_test_process(); }

}  // namespace corvelin::net
