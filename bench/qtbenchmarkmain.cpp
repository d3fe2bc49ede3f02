// SPDX-License-Identifier: MIT
#include "qtbenchmarkmain.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

int runQtBenchmarks(int argc, char **argv, const char *goals)
{
    // The application object is built before any benchmark runs, so their Qt objects have an event
    // loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Goals print after the result table.
    std::printf("goals: %s\n", goals);
    return 0;
}
