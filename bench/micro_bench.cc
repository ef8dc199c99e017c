// Micro-benchmarks of the hot pieces: line classification, LeadingNumber,
// the numeric pictures, FindOrAdd, the order of a sort and the merge of a
// day into a kept file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/leading_number.h"
#include "base/pictures.h"
#include "history/merge.h"
#include "history/record_files.h"
#include "log/selectors.h"
#include "tables/table_sort.h"
#include "tables/tables.h"

namespace {

const std::vector<std::string> kLines = {
    "+ ECHO      AREA.17                 msgs          12        3 out",
    "   @ O=2:5001/77.0 S=123456b packet",
    "&  Unpacking from 2:5002/31; 204800b archive",
    ">  Packing     2:5003/9 (51234b)",
    "  81234 scanning outbound, nothing to do for 2:5004/12",
    "# Netmail   for 2:5001/1                      3",
};

void BM_Classify(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantomir::Classify(kLines[i++ % kLines.size()]));
  }
}
BENCHMARK(BM_Classify);

void BM_LeadingNumber(benchmark::State& state) {
  const std::vector<std::string> texts = {"  12", " 300", "123456", "&H1F", "1.5E3", "    "};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantomir::LeadingNumber(texts[i++ % texts.size()]));
  }
}
BENCHMARK(BM_LeadingNumber);

void BM_NumericPicture(benchmark::State& state) {
  std::string out;
  double value = 1234567;
  for (auto _ : state) {
    out.clear();
    vantomir::AppendNumber(&out, "##########,", value);
    value += 1;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NumericPicture);

void BM_FindOrAdd(benchmark::State& state) {
  std::vector<std::string> keys;
  for (int i = 0; i < state.range(0); ++i) keys.push_back("AREA." + std::to_string(i * 7919 % 100003) + " ");
  vantomir::EchoTable table;
  for (const std::string& key : keys) vantomir::FindOrAdd(table, key);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vantomir::FindOrAdd(table, keys[i++ % keys.size()]));
  }
}
BENCHMARK(BM_FindOrAdd)->Arg(400)->Arg(100000);

// Node keys in a shuffled order, as a reloaded history holds them.
void BM_KeyOrder(benchmark::State& state) {
  std::vector<std::string> nodes;
  for (int i = 0; i < state.range(0); ++i) {
    const int n = static_cast<int>(i * 7919LL % state.range(0));
    nodes.push_back(
        ("2:" + std::to_string(n / 1000) + "/" + std::to_string(n % 1000) + "               ").substr(0, 15));
  }
  const std::vector<std::string_view> keys(nodes.begin(), nodes.end());
  for (auto _ : state) benchmark::DoNotOptimize(vantomir::KeyOrder(keys).data());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_KeyOrder)->Arg(3000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A day of a tenth as many rows as the outbound history, half of them known.
void BM_MergeHistoryFile(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(state.range(0));
  const vantomir::RecordLayout& layout = vantomir::kOutboundFiles;
  auto record = [&](std::size_t key, std::size_t length) {
    std::string r = "1:" + std::to_string(key / 1000) + "/" + std::to_string(key % 1000);
    r.resize(length, ' ');
    return r;
  };
  std::string kept;
  for (std::size_t i = 0; i < rows; ++i) kept += record(i, layout.historyLength);
  std::string day;
  for (std::size_t i = 0; i < rows / 10; ++i) day += record(i % 2 == 0 ? i * 7 : rows + i, layout.dayLength);
  for (auto _ : state) {
    std::string copy;
    copy.reserve(kept.size() + day.size() / layout.dayLength * layout.historyLength);
    copy = kept;
    benchmark::DoNotOptimize(vantomir::MergeHistoryFile(layout, std::move(copy), day, 700).size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_MergeHistoryFile)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
