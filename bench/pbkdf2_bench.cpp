// SPDX-License-Identifier: MIT
// Unlocking waits on one PBKDF2 of 310,000 iterations, so ours is measured
// beside OpenSSL's on the very same inputs and the ratio printed at the end.

#include "copy/vault.h"
#include "platform/pbkdf2.h"

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace {

// The iteration count, output length, passcode and salt are shared, so the two direct PBKDF2
// benchmarks derive from byte-identical inputs.
constexpr std::uint32_t iterations = 310'000;
constexpr std::size_t length = 64;
// Six characters; the OpenSSL call passes sizeof minus one so the terminating NUL is left out, as
// QByteArrayView of a char array also stops there.
constexpr char passcode[] = "482916";
constexpr std::array<char, 16> salt = {'\x3a', '\x91', '\x07', '\xc4', '\x5e', '\x22', '\xd8', '\x6b',
                                       '\x10', '\xaf', '\x74', '\xe9', '\x38', '\x05', '\xbc', '\x61'};

void BM_Pbkdf2Ours(benchmark::State &state)
{
    for (auto _ : state) {
        auto derived = pbkdf2HmacSha256(QByteArrayView(passcode), QByteArrayView(salt.data(), salt.size()), iterations, length);
        // DoNotOptimize keeps the derived bytes observable, so the derivation cannot be discarded
        // as unused.
        benchmark::DoNotOptimize(derived.value().data());
    }
}
// Real time is reported in milliseconds, so RecordingReporter records wall-clock milliseconds per
// iteration.
BENCHMARK(BM_Pbkdf2Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pbkdf2OpenSsl(benchmark::State &state)
{
    std::array<unsigned char, length> out{};
    for (auto _ : state) {
        const int ok = PKCS5_PBKDF2_HMAC(passcode, int(sizeof passcode - 1), reinterpret_cast<const unsigned char *>(salt.data()),
                                         int(salt.size()), int(iterations), EVP_sha256(), int(length), out.data());
        // Both the status and the output buffer are kept live, so the call cannot be elided.
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Pbkdf2OpenSsl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeriveVaultKey(benchmark::State &state)
{
    // Converted once outside the loop, so only the key derivation is timed.
    const QString code = QString::fromLatin1(passcode);
    for (auto _ : state) {
        auto material = deriveVaultKey(code, QByteArrayView(salt.data(), salt.size()));
        benchmark::DoNotOptimize(material.value().data());
    }
}
BENCHMARK(BM_DeriveVaultKey)->Unit(benchmark::kMillisecond)->UseRealTime();

/** Prints as usual and keeps each benchmark's real time per iteration. */
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    explicit RecordingReporter(bool colour) : ConsoleReporter(colour ? OO_Defaults : OO_None) {}

    // Each run's times are kept by function name, in the unit set on its benchmark (milliseconds
    // here), before the console prints them.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With repetitions the median stands for the benchmark; without, its one run.
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string &name = run.run_name.function_name;
            // The median aggregate marks its name in fromMedian, so a plain iteration run reported
            // later cannot overwrite it.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                realTime[name] = run.GetAdjustedRealTime();
                cpuTime[name] = run.GetAdjustedCPUTime();
                fromMedian.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromMedian.contains(name)) {
                realTime[name] = run.GetAdjustedRealTime();
                cpuTime[name] = run.GetAdjustedCPUTime();
            }
        }
        // Forwarding to the base reporter keeps the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTime;
    std::map<std::string, double> cpuTime;
    std::set<std::string> fromMedian;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colour only when stdout is a terminal, so piped output carries no escape codes.
    RecordingReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // CPU time is shown too: on a busy machine the wall clock counts other work.
    const auto ratio = [](const std::map<std::string, double> &times) {
        const auto ours = times.find("BM_Pbkdf2Ours");
        const auto openssl = times.find("BM_Pbkdf2OpenSsl");
        // With ours at 120 ms and OpenSSL at 240 ms this gives 0.5; it gives -1 if either
        // benchmark is absent (for example filtered out) or OpenSSL's time is zero.
        return ours != times.end() && openssl != times.end() && openssl->second > 0 ? ours->second / openssl->second : -1.0;
    };
    // The ratio line is printed only when both PBKDF2 benchmarks recorded a time.
    if (ratio(reporter.realTime) >= 0)
        std::printf("ratio ours/openssl: %.3f (goal <= 0.5); by CPU time: %.3f\n", ratio(reporter.realTime), ratio(reporter.cpuTime));
    return 0;
}
