#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

// The entry point of every benchmark: collections own a script engine and some benchmarks draw
// widgets, so an application object (offscreen unless a platform is chosen) exists first.
#define ZR_BENCHMARK_MAIN()                                                                         \
    int main(int argc, char** argv)                                                                 \
    {                                                                                               \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                         \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                \
        QApplication app(argc, argv);                                                               \
        ::benchmark::Initialize(&argc, argv);                                                       \
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))                                   \
            return 1;                                                                               \
        ::benchmark::RunSpecifiedBenchmarks();                                                      \
        ::benchmark::Shutdown();                                                                    \
        return 0;                                                                                   \
    }
