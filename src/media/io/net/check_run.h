#pragma once
// Whether this process is one of the build's test executables, where downloads and the shared HTTP session
// behave differently (loopback only, a session of its own).

namespace corvelin::net {

bool running_tests();

}  // namespace corvelin::net
