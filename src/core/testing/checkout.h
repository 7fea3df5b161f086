#pragma once
// For tests and benchmarks: where the checkout's fixtures and goldens are, and where the build put its programs.
// The folders are compiled into one source of their own rather than onto every test's command line, so that a
// checkout in another folder still finds every other test object in the compiler cache.

#include <filesystem>

namespace corvelin::checkout {

// The checkout's top folder (the goldens kept beside their sources are under its src/).
std::filesystem::path source();
// The checkout's testdata folder.
std::filesystem::path testdata();
// The build's top folder: its programs, and the libraries it copies into lib/.
std::filesystem::path build();
// Where the set-up script keeps the graphics renderer add-on's pinned parts, named as `npm pack` names them.
std::filesystem::path renderer_addon_parts();
// Where the set-up script installs the pinned MCP client (its package.json and node_modules).
std::filesystem::path mcp_client();

}  // namespace corvelin::checkout
