/*
 * Hands out folder paths fixed at compile time through macros; only testdata is derived, as a
 * subfolder of the source folder.
 */
#include "core/testing/checkout.h"

namespace corvelin::checkout {

std::filesystem::path source() { return CORVELIN_SOURCE_FOLDER; }

std::filesystem::path testdata() { return source() / "testdata"; }

std::filesystem::path build() { return CORVELIN_BUILD_FOLDER; }

std::filesystem::path renderer_addon_parts() { return CORVELIN_ADDON_PARTS_FOLDER; }

std::filesystem::path mcp_client() { return CORVELIN_MCP_CLIENT_FOLDER; }

}  // namespace corvelin::checkout
