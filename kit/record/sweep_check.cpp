// Judging a domain's units by the records of its runs (sweep_check.h).

#include "sweep_check.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "record.h"

namespace check {
namespace {

// One unit line of the domain, with where it was read and under what bytes.
struct Seen {
  const record::UnitLine* line;
  const std::string* path;
  std::size_t identity;  // index into the list of distinct identities
};

std::string describe(const Expected& u) { return u.shown; }

std::string where(const Seen& s) {
  return *s.path + ":" + std::to_string(s.line->line);
}

bool good(const Seen& s, const Expected& u) {
  return s.line->mismatches == 0 && s.line->cases == u.cases;
}

}  // namespace

int judge(record::Kind kind, const char* tool,
          const std::vector<Expected>& domain,
          const std::vector<std::string>& paths) {
  std::vector<record::Reading> records;
  for (const std::string& path : paths) {
    records.push_back(record::read(path, kind));
    const record::Reading& r = records.back();
    for (const record::Problem& p : r.problems)
      if (p.line == 0) {
        std::fprintf(stderr, "%s: %s\n", tool, r.describe(p).c_str());
        return 2;
      }
  }

  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < domain.size(); ++i)
    place.emplace(domain[i].key, i);

  // Every line of the domain, filed under its unit; the identities they
  // name, each once.
  // Runs of one code may name module files of other sha256 (another
  // identification line): each identity's files, each once.
  std::vector<record::Identity> identities;
  std::vector<std::set<std::string>> module_files;
  std::vector<std::vector<Seen>> seen(domain.size());
  std::size_t lines = 0, outside = 0;
  bool malformed = false, first_line_cut = false;
  for (const record::Reading& r : records) {
    for (const record::Problem& p : r.problems) {
      std::printf("malformed: %s\n", r.describe(p).c_str());
      malformed = true;
    }
    if (r.fresh) std::printf("empty: %s holds no unit\n", r.path.c_str());
    // A run stopped while writing the record's first line: whatever the
    // other records hold, the run this one was for recorded nothing.
    if (r.first_line_cut) {
      std::printf("cut within its first line: %s:1, left by a run that "
                  "stopped while writing it: it holds no unit\n",
                  r.path.c_str());
      first_line_cut = true;
    }
    if (r.unfinished)
      std::printf("unfinished: %s:%zu, left by a run that stopped, counts "
                  "for nothing\n", r.path.c_str(), r.unfinished);
    for (std::size_t line : r.cut)
      std::printf("cut short: %s:%zu, marked by a later run, counts for "
                  "nothing\n", r.path.c_str(), line);
    for (const record::UnitLine& u : r.units) {
      ++lines;
      const auto at = place.find(u.key());
      if (at == place.end()) {
        ++outside;
        continue;
      }
      std::size_t id = 0;
      while (id < identities.size() && !(identities[id] == r.runs[u.run])) ++id;
      if (id == identities.size()) {
        identities.push_back(r.runs[u.run]);
        module_files.emplace_back();
      }
      module_files[id].insert(r.runs[u.run].module);
      seen[at->second].push_back({&u, &r.path, id});
    }
  }

  // The bytes the verdict is about: those most units passed under.
  std::vector<std::size_t> passes(identities.size());
  for (std::size_t i = 0; i < domain.size(); ++i) {
    std::vector<bool> counted(identities.size());
    for (const Seen& s : seen[i])
      if (good(s, domain[i]) && !counted[s.identity]) {
        counted[s.identity] = true;
        ++passes[s.identity];
      }
  }
  std::size_t chosen = identities.size();
  for (std::size_t id = 0; id < identities.size(); ++id)
    if (chosen == identities.size() || passes[id] > passes[chosen])
      chosen = id;

  std::size_t passed = 0, missing = 0, failed = 0, foreign = 0, twice = 0;
  std::uint64_t cases = 0;
  std::vector<std::size_t> foreign_lines(identities.size());
  std::vector<std::set<std::string>> foreign_paths(identities.size());
  for (std::size_t i = 0; i < domain.size(); ++i) {
    const Expected& u = domain[i];
    std::vector<const Seen*> ours;
    for (const Seen& s : seen[i]) {
      if (s.identity == chosen) {
        ours.push_back(&s);
      } else {
        ++foreign_lines[s.identity];
        foreign_paths[s.identity].insert(*s.path);
      }
    }
    bool bad = false;
    for (const Seen* s : ours)
      if (!good(*s, u)) {
        std::printf("failed: %s at %s: %llu cases (the unit has %llu), "
                    "%llu mismatches\n",
                    describe(u).c_str(), where(*s).c_str(),
                    static_cast<unsigned long long>(s->line->cases),
                    static_cast<unsigned long long>(u.cases),
                    static_cast<unsigned long long>(s->line->mismatches));
        bad = true;
      }
    if (bad) {
      ++failed;
    } else if (!ours.empty()) {
      ++passed;
      cases += u.cases;
      if (ours.size() > 1) {
        ++twice;
        std::printf("recorded more than once: %s at", describe(u).c_str());
        for (const Seen* s : ours) std::printf(" %s", where(*s).c_str());
        std::printf("\n");
      }
    } else if (!seen[i].empty()) {
      ++foreign;
      std::printf("under other bytes only: %s at %s\n", describe(u).c_str(),
                  where(seen[i].front()).c_str());
    } else {
      ++missing;
      std::printf("missing: %s\n", describe(u).c_str());
    }
  }
  bool mixed = false;
  for (std::size_t id = 0; id < identities.size(); ++id)
    if (foreign_lines[id] != 0) {
      std::printf("other bytes: %zu unit line(s) in", foreign_lines[id]);
      for (const std::string& path : foreign_paths[id])
        std::printf(" %s", path.c_str());
      std::printf(" under %s\n", identities[id].text().c_str());
      mixed = true;
    }

  std::printf("check: %zu units in the domain; %zu unit lines in %zu %s "
              "record(s), %zu of them outside the domain\n",
              domain.size(), lines, records.size(), record::name(kind),
              outside);
  if (chosen < identities.size()) {
    std::printf("check: under %s\n", identities[chosen].text().c_str());
    if (module_files[chosen].size() > 1)
      for (const std::string& file : module_files[chosen])
        std::printf("check: the same code as %s\n", file.c_str());
  }
  std::printf("check: %zu passed (%llu cases, 0 mismatches), %zu missing, "
              "%zu failed, %zu under other bytes only, %zu recorded more "
              "than once\n",
              passed, static_cast<unsigned long long>(cases), missing, failed,
              foreign, twice);
  std::string why;
  if (passed != domain.size()) why += "; not every unit passed";
  if (mixed) why += "; the records name other bytes too";
  if (malformed) why += "; the records hold malformed lines";
  if (first_line_cut) why += "; a record is cut within its first line";
  if (why.empty())
    std::printf("check: every unit passed, under one module and one "
                "platform\n");
  else
    std::printf("check: NOT verified%s\n", why.c_str());
  const bool verified = why.empty();
  return verified ? 0 : 1;
}

}  // namespace check
