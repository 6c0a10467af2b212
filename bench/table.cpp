// bench_table < lines: the benchmark table.  Reads the lines bench and
// callgrind runs produce, and the PowerPC path counts (see scripts/bench.sh):
//   <round> time <link> <mode> <class> <contender> <ns per call>
//   instr <link> <class> <contender> <instructions per call>
//   path <class> <routine> <instructions on that class's path>
// and prints, for each class and contender, the instructions per call, and
// for each mode the median time per call over the rounds with its minimum
// and maximum, and the median of the per-round ratios to the one-call and
// two-call floors measured in the same process (the same link) and round.
// Then the targets, on the static link.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<std::string, std::string, std::string, std::string>;
// (link, mode, class, contender) -> round -> ns
std::map<Key, std::map<int, double>> times;
// (link, class, contender) -> instructions per call
std::map<std::tuple<std::string, std::string, std::string>, double> instrs;
// (class, routine) -> instructions executed on that path on PowerPC
std::map<std::pair<std::string, std::string>, long> paths;

struct Summary {
  double median = 0, min = 0, max = 0;
  int n = 0;
};

Summary summarize(std::vector<double> v) {
  Summary s;
  s.n = static_cast<int>(v.size());
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  s.median = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
  s.min = v.front();
  s.max = v.back();
  return s;
}

Summary time_of(const Key& k) {
  std::vector<double> v;
  if (auto it = times.find(k); it != times.end())
    for (auto& [round, ns] : it->second) v.push_back(ns);
  return summarize(v);
}

// Median over rounds of contender / floor, both from the same round.
Summary ratio_of(const Key& k, const std::string& floor) {
  const Key f{std::get<0>(k), std::get<1>(k), std::get<2>(k), floor};
  std::vector<double> v;
  auto a = times.find(k), b = times.find(f);
  if (a != times.end() && b != times.end())
    for (auto& [round, ns] : a->second)
      if (auto it = b->second.find(round); it != b->second.end())
        v.push_back(ns / it->second);
  return summarize(v);
}

const char* const classes[] = {"normal", "subnormal", "overflow", "underflow",
                               "zero",   "infinity",  "nan"};
const std::pair<const char*, const char*> rows[] = {
    {"ldexpf", "static"}, {"ldexpf", "shared"}, {"_scalbnf", "static"},
    {"floor1", "static"}, {"floor2", "static"}, {"floor1", "shared"},
    {"floor2", "shared"}};

std::string cell(const Summary& s) {
  char buf[64];
  if (s.n == 0) return "-";
  std::snprintf(buf, sizeof buf, "%.2f [%.2f-%.2f]", s.median, s.min, s.max);
  return buf;
}
std::string ratio(const Summary& s) {
  char buf[32];
  if (s.n == 0) return "-";
  std::snprintf(buf, sizeof buf, "%.2f", s.median);
  return buf;
}

int rounds_seen() {
  int most = 0;
  for (auto& [k, by_round] : times)
    most = std::max(most, static_cast<int>(by_round.size()));
  return most;
}

void target_instr(const char* cls, double limit) {
  auto it = instrs.find({"static", cls, "ldexpf"});
  if (it == instrs.end()) {
    std::printf("  instructions, %-9s <= %4.0f: not measured\n", cls, limit);
    return;
  }
  std::printf("  instructions, %-9s <= %4.0f: %5.1f  %s\n", cls, limit,
              it->second, it->second <= limit ? "met" : "MISSED");
}

// The instructions of each class on both targets, side by side.
void instructions_by_target() {
  std::printf("Instructions per call by target.  x86-64: callgrind, mean "
              "over the class's 1024 inputs, static link; ldexpf counts what "
              "it calls too, _scalbnf is called alone on the same inputs.  "
              "32-bit PowerPC: qemu trace of one call of the class, each "
              "routine's own instructions\n\n");
  std::printf("%-10s | %10s %8s | %10s %8s %7s %9s\n", "class",
              "x86 ldexpf", "_scalbnf", "ppc ldexpf", "_scalbnf", "__errno",
              "elsewhere");
  const auto host = [](const char* cls, const char* who) {
    char buf[16] = "-";
    if (auto it = instrs.find({"static", cls, who}); it != instrs.end())
      std::snprintf(buf, sizeof buf, "%.1f", it->second);
    return std::string(buf);
  };
  const auto target = [](const char* cls, const char* who) {
    auto it = paths.find({cls, who});
    return it == paths.end() ? std::string("-") : std::to_string(it->second);
  };
  for (const char* cls : classes)
    std::printf("%-10s | %10s %8s | %10s %8s %7s %9s\n", cls,
                host(cls, "ldexpf").c_str(), host(cls, "_scalbnf").c_str(),
                target(cls, "ldexpf").c_str(), target(cls, "_scalbnf").c_str(),
                target(cls, "__errno").c_str(),
                target(cls, "elsewhere").c_str());
  std::printf("\n");
}

void target_time(const char* cls, const char* floor, double limit,
                 const char* beside) {
  const Key k{"static", "thr", cls, "ldexpf"};
  const Summary r = ratio_of(k, floor);
  if (r.n == 0) {
    std::printf("  throughput, %-9s <= %.1fx %s: not measured\n", cls, limit,
                floor);
    return;
  }
  std::printf("  throughput, %-9s <= %.1fx %s: %.2fx [%.2f-%.2f] over %d runs"
              "  %s",
              cls, limit, floor, r.median, r.min, r.max, r.n,
              r.median <= limit ? "met" : "MISSED");
  if (beside) {
    const Summary b = ratio_of(k, beside);
    std::printf("  (%.2fx [%.2f-%.2f] %s)", b.median, b.min, b.max, beside);
  }
  std::printf("\n");
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string first;
    in >> first;
    if (first == "instr") {
      std::string link, cls, who;
      double v;
      if (in >> link >> cls >> who >> v) instrs[{link, cls, who}] = v;
      continue;
    }
    if (first == "path") {
      std::string cls, who;
      long v;
      if (in >> cls >> who >> v) paths[{cls, who}] = v;
      continue;
    }
    std::string tag, link, mode, cls, who;
    double ns;
    if (in >> tag >> link >> mode >> cls >> who >> ns && tag == "time")
      times[{link, mode, cls, who}][std::stoi(first)] = ns;
  }

  std::printf("ns per call: median [min-max] over %d runs; /f1, /f2: median "
              "ratio to the one-call and two-call floors of the same link "
              "and run\n\n",
              rounds_seen());
  std::printf("%-10s %-16s %6s | %-22s %5s %5s | %-22s %5s %5s\n", "class",
              "contender", "instr", "throughput ns", "/f1", "/f2",
              "latency ns", "/f1", "/f2");
  for (const char* cls : classes) {
    for (auto [who, link] : rows) {
      const Key thr{link, "thr", cls, who}, lat{link, "lat", cls, who};
      if (times.find(thr) == times.end() && times.find(lat) == times.end())
        continue;
      char instr[16] = "-";
      if (auto it = instrs.find({link, cls, who}); it != instrs.end())
        std::snprintf(instr, sizeof instr, "%.1f", it->second);
      const std::string label = std::string(who) + " " + link;
      std::printf("%-10s %-16s %6s | %-22s %5s %5s | %-22s %5s %5s\n", cls,
                  label.c_str(), instr, cell(time_of(thr)).c_str(),
                  ratio(ratio_of(thr, "floor1")).c_str(),
                  ratio(ratio_of(thr, "floor2")).c_str(),
                  cell(time_of(lat)).c_str(),
                  ratio(ratio_of(lat, "floor1")).c_str(),
                  ratio(ratio_of(lat, "floor2")).c_str());
    }
    std::printf("\n");
  }

  instructions_by_target();

  std::printf("Targets, ldexpf on the static link (instructions: ldexpf "
              "with _scalbnf):\n");
  target_instr("normal", 30);
  for (const char* cls : {"zero", "infinity", "nan"}) target_instr(cls, 10);
  for (const char* cls : {"overflow", "underflow", "subnormal"})
    target_instr(cls, 40);
  target_time("normal", "floor2", 1.3, "floor1");
  target_time("zero", "floor1", 1.2, nullptr);
  target_time("nan", "floor1", 1.2, nullptr);
  return 0;
}
