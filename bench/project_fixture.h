#pragma once
// A generated project of a realistic size for benchmarks: the nine stock tracks holding 2,000 media
// clips (a few keyframes and effects each), their media items, and a production of 20 takes, each
// with a minute of prompter samples, readings and a word alignment. Deterministic: the same call
// gives an equal project, identifiers included.

#include "core/model/project.h"

namespace corvelin::bench {

Project generated_project(int clips = 2000, int takes = 20);

}  // namespace corvelin::bench
