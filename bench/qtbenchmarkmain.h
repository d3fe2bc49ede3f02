// SPDX-License-Identifier: MIT
#pragma once

// The main of every benchmark that needs Qt's event loop: replies, timers and
// coroutines run on it. Prints the benchmark's goals after the results.
int runQtBenchmarks(int argc, char **argv, const char *goals);
