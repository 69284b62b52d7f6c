// Links from any bytes: as a raw deflate stream the reader either refuses
// it with a reason or gives at most its limit, and what it gives is made
// and read back whole; as a link's text, base64url reads back to the bytes
// it writes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay.h"
#include "fuzz/fuzz_support.h"
#include "hosts/shared/deflate.h"
#include "hosts/shared/inflate.h"

namespace {

namespace vf = velnox_fuzz;

constexpr std::size_t kLimit = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::string out, error;
  if (pc::inflate_raw(bytes, kLimit, out, error)) {
    vf::check(out.size() <= kLimit, "more than the limit was given");
    std::string again;
    vf::check(pc::inflate_raw(pc::deflate_raw(out), kLimit, again, error) && again == out,
              "deflate then inflate changed the bytes");
  } else {
    vf::check(!error.empty(), "a refusal without a reason");
  }
  std::vector<uint8_t> decoded;
  vf::check(pc::from_base64url(pc::base64url(bytes), decoded) && decoded == bytes,
            "base64url did not read back");
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string script;
  if (!pc::script_from_link("#r=" + text, script, error))
    vf::check(!error.empty(), "a link refused without a reason");
  return 0;
}
