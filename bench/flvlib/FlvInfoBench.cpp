// How long GetFLVInfoFromFile takes per file, with and without metadata, in
// process (the page cache warm, as after a first open). Also the key frame
// scan the player runs on open. Files that are not there (bench_fixtures not
// built) are left out with a note.

#include "FlvInfoRec.h"
#include "FlvKeyframes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void Info(benchmark::State &state, const std::string &path) {
  TFLVInfoRec rec{};
  for (auto _ : state) {
    const int ok = GetFLVInfoFromFile(path.c_str(), &rec);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(rec);
    if (!ok) {
      state.SkipWithError("not readable");
      break;
    }
  }
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}

void Keyframes(benchmark::State &state, const std::string &path) {
  size_t n = 0;
  for (auto _ : state) {
    n = flvlib::ScanKeyframes(path).size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["keyframes"] = double(n);
}

} // namespace

int main(int argc, char **argv) {
  const std::string fixtures = OV_FIXTURE_DIR, bench = OV_BENCH_FIXTURE_DIR;
  const std::vector<std::string> files = {
      fixtures + "/h263_mp3.flv",         fixtures + "/nometa.flv",
      fixtures + "/h263_adpcm.flv",       fixtures + "/flashsv.flv",
      fixtures + "/flashsv2_nelly.flv",   fixtures + "/h264_aac.flv",
      fixtures + "/h264_aac_mono22k.flv", fixtures + "/speex.flv",
      fixtures + "/pcm_s16le.flv",        fixtures + "/keyframes.flv",
      fixtures + "/h263_10s.flv",         bench + "/h264_640x360.flv",
      bench + "/long_600s.flv",           bench + "/long_600s_nometa.flv",
  };
  for (const auto &f : files) {
    if (!std::filesystem::exists(f)) {
      std::fprintf(stderr, "skipped (not built): %s\n", f.c_str());
      continue;
    }
    const std::string name = std::filesystem::path(f).filename().string();
    benchmark::RegisterBenchmark(("GetFLVInfoFromFile/" + name).c_str(), Info, f)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const char *name : {"/long_600s.flv", "/h264_640x360.flv"})
    if (std::filesystem::exists(bench + name))
      benchmark::RegisterBenchmark((std::string("ScanKeyframes") + name).c_str(), Keyframes,
                                   bench + name)
          ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
