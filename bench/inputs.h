// The benchmarks' inputs: for each class of outcome, a fixed table of
// (x, n) pairs drawn once from a seeded generator, the same for every
// contender, every run and every build.
#ifndef LDEXPF_BENCH_INPUTS_H
#define LDEXPF_BENCH_INPUTS_H

namespace bench {

// Classes by what ldexpf(x, n) gives, in round-to-nearest.
enum class Class { normal, subnormal, overflow, underflow, zero, infinity, nan };
inline constexpr Class all_classes[] = {
    Class::normal, Class::subnormal, Class::overflow, Class::underflow,
    Class::zero,   Class::infinity,  Class::nan};
const char* name(Class c);
bool class_of(const char* name, Class& c);

inline constexpr int count = 1024;  // pairs per class: 8 KiB, in L1

struct Inputs {
  float x[count + 1];  // x[count] repeats x[0], so a chain can wrap around
  int n[count];
};
const Inputs& inputs(Class c);

// Whether r = ldexpf(x, n) belongs to class c: a check on the tables.
bool belongs(Class c, float x, float r);

}  // namespace bench

#endif
