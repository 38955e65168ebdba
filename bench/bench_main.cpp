// Writes the measured images (and the generated rule files) to a scratch
// folder, runs the benchmarks over them and ends with the ratios between them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include "bench/bench_images.h"
#include "bench/capability_benchmarks.h"
#include "bench/cli_benchmarks.h"
#include "bench/generated_rules.h"
#include "bench/load_benchmarks.h"
#include "bench/ratio_reporter.h"
#include "tests/fixtures/fixture_folder.h"

int main(int argc, char** argv) {
  using namespace brasq::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  const brasq::fixtures::FixtureFolder folder("brasq-bench");
  std::fprintf(stderr, "writing the measured images to %s\n", folder.Path().c_str());
  const auto sample = WriteSampleImage(folder.Path());
  const auto manyDeclares = WriteManyDeclaresImage(folder.Path());
  const auto batch = WriteBatchImages(folder.Path());
  const auto realistic = WriteRealisticImages(folder.Path());
  RegisterLoadBenchmarks(sample, manyDeclares, batch, realistic);
  RegisterCliBenchmarks(realistic, manyDeclares, WriteNoDeclaresImage(folder.Path()),
                        WriteGeneratedRuleFiles(folder.Path(), kGeneratedRules),
                        WriteGeneratedCompiledRules(folder.Path(), kGeneratedRules));
  const auto windowsApi = WriteWindowsApiImages(folder.Path());
  RegisterCapabilityBenchmarks(realistic, windowsApi);

  // Colours only on a terminal, so that a saved report stays plain text.
  RatioReporter reporter(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
