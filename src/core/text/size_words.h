#pragma once
// How the application writes a size of files for a person: whole megabytes, tenths of gigabytes.

#include <cstdint>
#include <string>

namespace corvelin::size_words {

// "under 1 MB", "{} MB" below a thousand, then "{:.1f} GB" (decimal units, as file managers show).
std::string of(std::int64_t bytes);

// "empty" for nothing at all, else `of` (sizes past the signed range read as the largest).
std::string or_empty(std::uint64_t bytes);

}  // namespace corvelin::size_words
