// The script reader on large files: its time grows in proportion to the
// text, whether the text is many short items or one long line, and a
// binary file is refused at its first line whatever its size.
#include <benchmark/benchmark.h>

#include <string>

#include "app/script.h"

namespace {

std::string many_items(std::size_t bytes) {
  const std::string block = "key a\nhold rshift+alt 12\n# a comment\nline VELNOX\ntime 1234\n\n";
  std::string text;
  text.reserve(bytes + block.size());
  while (text.size() < bytes) text += block;
  return text;
}

// Parses the whole text once per iteration.
void parse_repeatedly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    pc::Script script;
    std::string error;
    benchmark::DoNotOptimize(pc::parse_script(text, script, error));
  }
}

void BM_ScriptManyItems(benchmark::State& state) {
  const std::string text = many_items(static_cast<std::size_t>(state.range(0)));
  parse_repeatedly(state, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptManyItems)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 24)
    ->Complexity(benchmark::oN);

void BM_ScriptOneLongLine(benchmark::State& state) {
  const std::string text =
      "line " + std::string(static_cast<std::size_t>(state.range(0)), 'Z') + "\n";
  parse_repeatedly(state, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScriptOneLongLine)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 24)
    ->Complexity(benchmark::oN);

void BM_ScriptBinaryRefused(benchmark::State& state) {
  std::string text;
  for (int64_t k = 0; k < state.range(0); ++k)
    text.push_back(static_cast<char>((k * 197 + 11) % 256));
  parse_repeatedly(state, text);
}
BENCHMARK(BM_ScriptBinaryRefused)->RangeMultiplier(16)->Range(1 << 12, 1 << 24);

}  // namespace
