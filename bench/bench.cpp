// Google Benchmark over every contender and class, in both calling modes.
// Prints one line per measurement, tab-separated, for bench_table:
//   time <link> <mode> <class> <contender> <ns per call>
// where mode is "thr" (independent calls) or "lat" (each call fed by the
// previous result).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "contenders.h"
#include "provenance.h"

namespace {

using namespace bench;

float results[count];

void run_independent(benchmark::State& state, const Contender* c, Class k) {
  const Inputs& in = inputs(k);
  for (auto _ : state) {
    c->independent(in, results);
    benchmark::ClobberMemory();
  }
}

void run_chained(benchmark::State& state, const Contender* c, Class k) {
  const Inputs& in = inputs(k);
  float x = in.x[0];
  for (auto _ : state) {
    x = c->chained(in, x);
    benchmark::DoNotOptimize(x);
  }
}

class Lines : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) {
        std::fprintf(stderr, "bench: %s failed: %s\n",
                     run.benchmark_name().c_str(), run.error_message.c_str());
        failed = true;
        continue;
      }
      // The name is mode/class/contender; the time is per iteration, one
      // iteration being a pass over the whole table.
      std::string name = run.run_name.function_name;
      for (char& ch : name)
        if (ch == '/') ch = '\t';
      std::printf("time\t%s\t%s\t%.4f\n", link_kind, name.c_str(),
                  run.GetAdjustedCPUTime() / count);
    }
    std::fflush(stdout);
  }
  bool failed = false;
};

// The tables hold what they claim: each class's results are of that class,
// and in the normal range the one-call floor agrees with ldexpf.
bool tables_hold() {
  bool ok = true;
  for (Class k : all_classes) {
    const Inputs& in = inputs(k);
    for (int i = 0; i < count; ++i) {
      const float r = ldexpf(in.x[i], in.n[i]);
      float f = floor_scale(in.x[i], in.n[i]);
      if (!belongs(k, in.x[i], r) ||
          (k == Class::normal && std::memcmp(&r, &f, sizeof r) != 0)) {
        std::fprintf(stderr, "bench: %s table, entry %d: ldexpf(%a, %d) = %a\n",
                     name(k), i, static_cast<double>(in.x[i]), in.n[i],
                     static_cast<double>(r));
        ok = false;
        break;
      }
    }
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (!ours_are_called() || !tables_hold()) return 1;
  for (const Contender& c : contenders)
    for (Class k : all_classes) {
      const std::string tail = std::string(name(k)) + "/" + c.name;
      benchmark::RegisterBenchmark(("thr/" + tail).c_str(), run_independent,
                                   &c, k)
          ->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(("lat/" + tail).c_str(), run_chained, &c, k)
          ->Unit(benchmark::kNanosecond);
    }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  Lines lines;
  benchmark::RunSpecifiedBenchmarks(&lines);
  benchmark::Shutdown();
  return lines.failed ? 1 : 0;
}
