#pragma once
// For the application's test program: every test starts from the same process-wide state, whatever the tests
// before it in the same process did. Qt's font database and the shared text system belong to the whole process,
// so a face one test added (a kit's fonts through the room-kit chip, a golden's own faces) would change what the
// text of every later one falls back to; whether motion is reduced is decided once a process, from an
// environment a test may have changed. A window golden would then pass or fail by the tests that happened to run
// before it.

namespace corvelin::app::testing {

// Adds the listener that does it to GoogleTest's listeners; call it once, before the tests run. Before the first
// test it makes Qt's application (as the window tests do) and registers the program's bundled fonts; each test
// starts with whatever was registered after them taken out again (with the lines shaped while it was there) and
// with motion not reduced, unless the test asks for it.
void start_each_test_clean();

}  // namespace corvelin::app::testing
