/*
 * Parses each step into a clock rank, a time and its whole line, sorts by the first two and joins
 * the lines again.
 */
#include "tests/support/program/script_order.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <tuple>
#include <vector>

namespace testsupport {

std::string InTimeOrder(const std::string& script) {
  // A letter's position is its clock's rank, so reordering these letters reorders the output.
  constexpr std::string_view kClocks = "ftgj";
  std::vector<std::tuple<std::size_t, long, std::string>> steps;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    const std::size_t clock = line.empty() ? std::string_view::npos : kClocks.find(line[0]);
    if (clock == std::string_view::npos) continue;
    // strtol stops after the digits: "f30 key SPACE tap" sorts as rank 0, time 30.
    steps.emplace_back(clock, std::strtol(line.c_str() + 1, nullptr, 10), line);
  }
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  std::string out;
  for (const auto& step : steps) out += std::get<2>(step) + "\n";
  return out;
}

}  // namespace testsupport
