// A protocol unit's columns in a record and its name in a verdict.  Apart
// from the engine: the boards build the engine freestanding, with no
// libstdc++ for std::vector and std::to_string, and no record to write.

#include <cstdio>

#include "protocol_sweep.h"

namespace protocol {

namespace {

std::string held_text(const Unit& u) {
  char held[16];
  if (u.swept == Swept::x)
    std::snprintf(held, sizeof held, "%d", static_cast<std::int32_t>(u.held));
  else
    std::snprintf(held, sizeof held, "0x%08x", static_cast<unsigned>(u.held));
  return held;
}

}  // namespace

std::vector<std::string> record_fields(const Unit& u, std::uint64_t stride) {
  return {name(u.swept), held_text(u), std::to_string(stride)};
}

std::string shown(const Unit& u) {
  return std::string(name(u.swept)) + " sweep, " +
         (u.swept == Swept::x ? "n " : "x ") + held_text(u);
}

}  // namespace protocol
