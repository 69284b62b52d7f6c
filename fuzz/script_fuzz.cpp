// Input scripts from any bytes: the parser either takes the whole text or
// names a line and keeps nothing; a script it takes drives the headless host,
// whose keys, flag holds and clock readings come out as parsed.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/script.h"
#include "fuzz/fuzz_support.h"
#include "hosts/headless/host_headless.h"
#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace {

namespace vf = velnox_fuzz;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  pc::Script script;
  script.keys.push_back(pc::KeyPress{'x', 0x2D});
  std::string error;
  if (!pc::parse_script(text, script, error)) {
    vf::check(error.rfind("line ", 0) == 0, "an error that names no line");
    vf::check(script.keys.size() == 1 && script.holds.empty() && script.times.empty(),
              "a refused script left items behind");
    // Messages stay short whatever the line held.
    vf::check(error.size() < 400, "an error message longer than 400 characters");
    return 0;
  }
  for (const pc::HoldItem& h : script.holds) {
    vf::check(h.reads >= 1, "a hold of no reads");
    vf::check((h.flags & ~0x0F) == 0, "a hold with flags beyond the four keys");
  }
  for (const pc::KeyPress& k : script.keys) {
    const bool printable = k.ascii >= 32 && k.ascii <= 126;
    vf::check(printable || k.ascii < 32, "a key code above 126");
  }

  // The parsed input as the host hands it out, within a bound.
  pc::HeadlessConfig config;
  config.echo_stdout = false;
  config.notes = false;
  const std::size_t keys = script.keys.size();
  pc::HeadlessHost host(script, config);
  pc::set_host(&host);
  pc::reset_services();
  try {
    for (std::size_t k = 0; k < keys && k < 2000; ++k) {
      const int code = pc::getch();
      if (code == 0) pc::getch();
    }
    for (int k = 0; k < 2000; ++k)
      vf::check((pc::keyflags() & ~0x0F) == 0, "flags beyond the four keys");
    for (std::size_t k = 0; k < script.times.size() && k < 2000; ++k)
      vf::check(pc::time() == script.times[k], "a clock reading that is not the script's");
    // The keys are used up: the next wait for one ends the run.
    if (keys < 2000) {
      pc::getch();
      vf::fail("a key read past the script's keys");
    }
  } catch (const pc::ExitRequest& request) {
    vf::check(request.status == 0, "the run ended with a status other than 0");
  }
  pc::set_host(nullptr);
  return 0;
}
