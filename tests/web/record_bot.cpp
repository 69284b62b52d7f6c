// record_bot: plays headless with an aiming player and writes its input as
// a script (the --script format), for the browser tests: a game that scores
// and beats the record.
//
//   record_bot [--skip-intro] OUT.txt [NAME]
//
// The script answers every wait up to the game (speed 10 ms, easy), holds
// the player's flags frame by frame, and gives every wave's clock reading,
// so that a replay anywhere seeds the waves alike. The player moves under
// the enemy (or under a falling bonus or extra life within reach) and fires
// once it stands below it. Without NAME the run ends when the name prompt
// wants a key. With NAME, the script types it at the prompt (a `line`
// item), starts the next game and shoots its first enemy, then lets the
// rest land; the run ends at that game's last wait.
// With --skip-intro the run skips the intro (the program's --skip-intro),
// and its replays must too.
// Prints the first game's score and whether the record was beaten; exit
// status 0 when it was, 1 when not, 2 on errors. Needs VELNOX.BMP in the
// current folder.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/script.h"
#include "game/flow.h"
#include "game/state.h"
#include "hosts/headless/host_headless.h"
#include "platform/pc/host.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

namespace {

// The loading, the intro's three waits (curtain, credits, title), the values.
constexpr const char* kLoadingKey = "key space\n";
constexpr const char* kIntroKeys = "key space\nkey space\nkey space\n";
constexpr const char* kValuesKey = "key space\n";
// The final key of a game, then the menus again.
constexpr const char* kNextGameKeys = "key space\n";
// Speed 3 (10 ms) and its wait, easy and its wait, the instructions.
constexpr const char* kMenuKeys = "key 3\nkey space\nkey 1\nkey space\nkey space\n";
constexpr int kWaves = 400;  // clock readings given: more than any game has waves

struct Hold {
  uint8_t flags;
  long reads;
};
std::vector<Hold> holds;

bool second_game_scored = false;

int ship_x() { return velnox::xa; }

// Where the ship should stand to hit x (the left edge of a 16-pixel image):
// its cannon is at its columns 7 and 8.
bool below(int x) { return std::abs(ship_x() - x) <= 3; }

uint8_t toward(int x) {
  if (x > ship_x()) return pc::kRightShift;
  if (x < ship_x()) return pc::kLeftShift;
  return 0;
}

// One frame's flags: the game reads them once per frame.
uint8_t decide() {
  namespace v = velnox;
  // A falling bonus or extra life worth the detour: within reach before it
  // lands (one pixel a frame each way).
  const struct {
    int16_t active;
    int16_t x;
    float y;
  } objects[] = {{v::bo, v::xb, v::yb}, {v::vd, v::xv, v::yv}};
  for (const auto& o : objects) {
    if (o.active == 1 && std::abs(ship_x() - o.x) < 128 - static_cast<int>(o.y) - 10) {
      return below(o.x) ? pc::kAlt : toward(o.x);
    }
  }
  // The enemy one frame on.
  const double next = std::cos((v::yn + 1.0) * 4.0 / 57.29577951308232) * 20.0 + v::xn;
  const int ex = static_cast<int>(std::fmin(224.0, std::fmax(11.0, next)));
  return below(ex) ? pc::kAlt : toward(ex);
}

float first_score = 0.0f;
int first_enemies = 0;

// After every frame: the first game's figures as they stand.
void after_frame() {
  if (velnox::game_number != 1) return;
  first_score = velnox::score;
  first_enemies = velnox::die;
}

uint8_t flags_read() {
  // The second game: one enemy shot, so that its panel is drawn, then nothing.
  if (velnox::game_number > 1 && velnox::score > 0.0f) second_game_scored = true;
  const uint8_t f = second_game_scored ? 0 : decide();
  if (!holds.empty() && holds.back().flags == f) {
    ++holds.back().reads;
  } else {
    holds.push_back({f, 1});
  }
  return f;
}

std::string flags_name(uint8_t f) {
  if (f == 0) return "none";
  std::string s;
  const struct {
    uint8_t bit;
    const char* name;
  } names[] = {{pc::kRightShift, "rshift"},
               {pc::kLeftShift, "lshift"},
               {pc::kCtrl, "ctrl"},
               {pc::kAlt, "alt"}};
  for (const auto& n : names) {
    if ((f & n.bit) == 0) continue;
    if (!s.empty()) s += '+';
    s += n.name;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "--skip-intro") {
    velnox::skip_intro = true;
    args.erase(args.begin());
  }
  if (args.empty() || args.size() > 2) {
    std::fputs("usage: record_bot [--skip-intro] OUT.txt [NAME]\n", stderr);
    return 2;
  }
  const std::string out_path = args[0];
  std::string keys =
      std::string(kLoadingKey) + (velnox::skip_intro ? "" : kIntroKeys) + kValuesKey + kMenuKeys;
  if (args.size() == 2) keys += "line " + args[1] + "\n" + kNextGameKeys + kMenuKeys;
  std::string times;
  for (int k = 0; k < kWaves; ++k) times += "time " + std::to_string(1000000000LL + 3LL * k) + "\n";

  pc::Script script;
  std::string error;
  if (!pc::parse_script(keys + times, script, error)) {
    std::fprintf(stderr, "record_bot: %s\n", error.c_str());
    return 2;
  }
  pc::HeadlessConfig config;
  config.echo_stdout = false;
  config.notes = false;
  pc::HeadlessHost host(std::move(script), config);
  host.set_flags_source(flags_read);
  velnox::after_frame = after_frame;
  pc::set_host(&host);
  int status = 0;
  try {
    status = velnox::main();
  } catch (const pc::ExitRequest& request) {
    status = request.status;
  }
  host.shutdown(status);
  pc::set_host(nullptr);

  std::FILE* out = std::fopen(out_path.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "record_bot: cannot write %s\n", out_path.c_str());
    return 2;
  }
  std::fprintf(out, "# Played by the aiming player of record_bot%s.\n",
               velnox::skip_intro ? "; play it with --skip-intro" : "");
  std::fputs(keys.c_str(), out);
  for (const Hold& h : holds)
    std::fprintf(out, "hold %s %ld\n", flags_name(h.flags).c_str(), h.reads);
  std::fputs(times.c_str(), out);
  const bool ok = std::fclose(out) == 0;
  std::printf(
      "record_bot: first game %.0f points, %d enemies, record %s; %d games, %.1f s of game time\n",
      static_cast<double>(first_score), first_enemies, first_score > 5000.0f ? "beaten" : "kept",
      velnox::game_number, static_cast<double>(host.now_ms()) / 1000.0);
  if (!ok) return 2;
  return first_score > 5000.0f ? 0 : 1;
}
