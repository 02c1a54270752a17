// Any bytes as a plot file: the reader refuses with a reason or reads settings that, written
// again, read back the same.
#include "plot_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"

using namespace graph3d;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PlotFileReading reading = ParsePlotText(text);
  if (!reading.Read) {
    FUZZ_CHECK(!reading.Error.empty());
    FUZZ_CHECK(reading.Settings == PlotSettings());
    return 0;
  }
  FUZZ_CHECK(reading.Error.empty());
  const PlotFileReading again = ParsePlotText(PlotFileText(reading.Settings));
  FUZZ_CHECK(again.Read);
  FUZZ_CHECK(again.Warnings.empty());
  FUZZ_CHECK(again.Settings == reading.Settings);
  return 0;
}
