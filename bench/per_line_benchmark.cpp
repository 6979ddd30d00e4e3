// The per-line path of a conversion as the run takes it: the lines read through the line model
// and converted into the output from the read buffer, over a list held in memory so that only the
// program's own work is measured; and the count of the lines read.
#include <benchmark/benchmark.h>

#include <string>

#include "conversion/convert_line.h"
#include "conversion/list_walk.h"
#include "conversion/text_lines.h"
#include "dos/io_error.h"
#include "support/decimal_counter.h"
#include "testing/memory_file_system.h"

namespace {

using descfix::system::FileSystem;

std::string SampleList(std::size_t bytes) {
  std::string list;
  while (list.size() < bytes) {
    list +=
        "PKZ204G.EXE   202574 02-01-93 PKZip 2.04g - the standard compression utility\r\n"
        "                              | Compresses, archives and tests ZIP files.\r\n"
        "                              - Shareware from PKWARE Inc.\r\n"
        "   plain continuation text that stays as it is\r\n"
        "+Already in the plus form\r\n";
  }
  return list;
}

// The lines converted as the run converts them, without its check points.
struct Converted : descfix::ConvertedLines {
  using ConvertedLines::ConvertedLines;
  void Read(const descfix::dos::LineSplit<Converted>& /*split*/) {}
};

void ConvertInMemory(benchmark::State& state) {
  descfix::testing::MemoryFileSystem files;
  descfix::system::ScopedReplacement<FileSystem> scope(files);
  const std::string list = SampleList(8 * 1024 * 1024);
  descfix::dos::TextInput input;
  descfix::dos::TextOutput output;
  for (auto _ : state) {
    files.files["LIST"] = list;
    descfix::dos::File list;
    descfix::dos::OpenFile(list, "LIST", descfix::system::FileSystem::Access::kRead);
    descfix::dos::ReopenTextInput(input, list);
    descfix::dos::CreateTextOutput(output, "TEMP");
    Converted lines(output, {});
    descfix::ReadLines(input, lines);
    benchmark::DoNotOptimize(lines.Rewritten());
    descfix::dos::CloseTextInput(input);
    descfix::dos::CloseFile(list);
    descfix::dos::FinishTextOutput(output);
    descfix::dos::CloseBlockFile(descfix::dos::WrittenFile(output));
    benchmark::DoNotOptimize(files.files["TEMP"].data());
  }
  if (descfix::dos::TakeIoError() != 0) {
    state.SkipWithError("an I/O error in memory");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

BENCHMARK(ConvertInMemory)->Unit(benchmark::kMillisecond);

// The line count's part of every line, counting from 1,000,000 on, as on a large list: the count
// goes into the screen only when the screen is shown, not here.
void CountLine(benchmark::State& state) {
  descfix::DecimalCounter count(1'000'000);
  for (auto _ : state) {
    descfix::CountLine(count);
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK(CountLine);

}  // namespace

BENCHMARK_MAIN();
