// The settings file: read, checked line by line, and written back.
#include "app/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/synth.h"
#include "hosts/shared/user_dirs.h"

namespace pc {
namespace {

// The carriage return counts as a blank because lines are split at '\n' alone: a file with CRLF
// ends parses the same.
constexpr std::string_view kBlanks = " \t\r";

// Returns a view into the same characters, so the result is good only while the text behind it
// lives.
std::string_view trim(std::string_view s) {
  const std::size_t start = s.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  const std::size_t end = s.find_last_not_of(kBlanks);
  return s.substr(start, end - start + 1);
}

// A word from the file as a message shows it: short and safe on a terminal.
std::string quoted(std::string_view s) {
  // The cut counts bytes of the raw text, before shown() has made it printable.
  constexpr std::size_t kShown = 32;
  // Appended piece by piece: g++ -O3 sees a false overlap in "'" + string.
  std::string out(1, '\'');
  out += shown(s.substr(0, kShown));
  out += s.size() > kShown ? "...'" : "'";
  return out;
}

// Matches exactly, so "Yes" is refused. `out` is written only on success.
bool parse_bool(std::string_view v, bool& out) {
  constexpr std::string_view kYes[] = {"yes", "true", "on", "1"};
  constexpr std::string_view kNo[] = {"no", "false", "off", "0"};
  for (const std::string_view y : kYes) {
    if (v == y) return out = true, true;
  }
  for (const std::string_view n : kNo) {
    if (v == n) return out = false, true;
  }
  return false;
}

// Reads the whole word as a decimal number: the `end` check refuses "5x", from_chars itself
// refuses "+5" and numbers too big for an int. Both bounds are allowed, and `out` is written only
// on success.
bool parse_int(std::string_view v, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (v.empty() || ec != std::errc{} || end != v.data() + v.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

// The plain settings: a name, its kind and where it goes.
struct BoolSetting {
  const char* name;
  std::optional<bool> Settings::*member;
};
// parse_line goes through this table and the next, so a new plain setting needs only a row here
// and its optional member in Settings.
constexpr BoolSetting kBoolSettings[] = {
    {kFullscreenSetting, &Settings::fullscreen},
    {kSquarePixelsSetting, &Settings::square_pixels},
    {kMuteSetting, &Settings::mute},
};
struct IntSetting {
  const char* name;
  std::optional<int> Settings::*member;
  int low, high;
};
constexpr IntSetting kIntSettings[] = {
    {kScaleSetting, &Settings::scale, 1, 16},
    {kVolumeSetting, &Settings::volume, 0, kMaxVolume},
};

// The name of a `name = value` line, or nullopt for a comment or blank line.
std::optional<std::string_view> line_name(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t[0] == '#') return std::nullopt;
  // A line without '=' gives its whole text as the name, so store() replaces a bare "mute", which
  // parse_line passes over, with a proper line.
  const std::size_t eq = t.find('=');
  return trim(t.substr(0, eq == std::string_view::npos ? t.size() : eq));
}

// One line into `out`: "" or what is wrong with it.
std::string parse_line(std::string_view line, Settings& out,
                       std::vector<std::pair<Action, std::string>>& keys) {
  const std::string_view t = trim(line);
  if (t.empty() || t[0] == '#') return {};
  // The first '=' splits the line, so the value may hold one itself: "key-fire = =" gives the
  // value "=".
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return quoted(t) + " is not a 'name = value' line, passed over";
  const std::string_view name = trim(t.substr(0, eq));
  const std::string_view value = trim(t.substr(eq + 1));
  for (const BoolSetting& b : kBoolSettings) {
    if (name != b.name) continue;
    bool on = false;
    if (!parse_bool(value, on)) {
      return std::string(b.name) + " needs yes or no, not " + quoted(value) +
             "; the default stands";
    }
    // Set anew by each good line, so the last one wins when a name is repeated.
    out.*b.member = on;
    return {};
  }
  for (const IntSetting& i : kIntSettings) {
    if (name != i.name) continue;
    int v = 0;
    if (!parse_int(value, i.low, i.high, v)) {
      return std::string(i.name) + " needs a whole number from " + std::to_string(i.low) + " to " +
             std::to_string(i.high) + ", not " + quoted(value) + "; the default stands";
    }
    out.*i.member = v;
    return {};
  }
  // Key lines are only collected here. Whether their values are good is decided in parse_settings,
  // once every line has been seen.
  for (std::size_t a = 0; a < kActionCount; ++a) {
    const ActionInfo& info = action_info(static_cast<Action>(a));
    if (name != info.setting) continue;
    keys.emplace_back(info.action, std::string(value));
    return {};
  }
  return "unknown setting " + quoted(name) + ", passed over";
}

bool write_file(const std::string& path, const std::string& text, std::string& error) {
  // Written beside the file and renamed over it at the end, as every output.
  OutputFile file;
  std::string why;
  if (!file.open(path, why)) {
    error = shown(path) + ": cannot write the settings" + why;
    return false;
  }
  // A failed write skips the sync, so errno still tells of the write.
  const bool written = write_all(file.fd(), text.data(), text.size()) && fsys::sync(file.fd());
  // Saved before finish(), which may change errno. The message below takes the saved value when
  // the write failed and the fresh one when only finish() did.
  const int saved = errno;
  if (!file.finish(written)) {
    error = shown(path) + ": cannot write the settings" + because(written ? errno : saved);
    return false;
  }
  if (!written) {
    error = shown(path) + ": cannot write the settings" + because(saved);
    return false;
  }
  return true;
}

}  // namespace

Settings parse_settings(std::string_view text, std::vector<std::string>& problems) {
  Settings out;
  std::vector<std::pair<Action, std::string>> keys;
  // Runs in step with `keys`: entry k is the line that gave binding k, so that a later complaint
  // can name it.
  std::vector<int> key_lines;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    ++number;
    const std::size_t before = keys.size();
    const std::string problem = parse_line(text.substr(0, end), out, keys);
    if (!problem.empty()) problems.push_back("line " + std::to_string(number) + ": " + problem);
    if (keys.size() != before) key_lines.push_back(number);
    // The last line may lack its '\n'. For "mute=on" `end` is 7, the size, and the min keeps the
    // step at 7 rather than 8, past the end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  // The bindings are taken only as a whole: a bad one keeps every default.
  Bindings bindings;
  std::string error;
  // Set in the file's order on a separate object. The first failure returns with the plain
  // settings kept and out.bindings untouched.
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (!bindings.set(keys[k].first, keys[k].second, error)) {
      problems.push_back("line " + std::to_string(key_lines[k]) + ": " + error +
                         "; the default keys stay");
      return out;
    }
  }
  // This judges the bindings together, so no single line is to blame; the message names the last
  // key line.
  if (!bindings.check(error)) {
    problems.push_back("line " + std::to_string(key_lines.empty() ? 0 : key_lines.back()) + ": " +
                       error + "; the default keys stay");
    return out;
  }
  out.bindings = bindings;
  return out;
}

std::string default_settings_path() {
  // The system's folder for the player's settings (user_dirs.h).
  const std::string folder = config_dir();
  return folder.empty() ? std::string() : folder + "/settings";
}

Settings SettingsFile::load(const std::string& path, std::string& warning) {
  path_ = path;
  lines_.clear();
  refused_ = false;
  warning.clear();
  const std::string name = shown(path);
  // Without waiting for a FIFO's writer: only a regular file is read.
  const int fd = fsys::open_read(path, false);
  if (fd < 0) {
    // refused_ stays false here, so a later store() may create the file.
    if (errno == ENOENT || errno == ENOTDIR) return {};  // not made yet
    refused_ = true;
    warning = "velnox: " + name + ": cannot read the settings (" + fsys::reason(errno) +
              "); using the defaults";
    return {};
  }
  // Asked of the open descriptor, not the path, so the file judged is the one read below.
  const fsys::Info info = fsys::info(fd);
  std::string why;
  if (info.kind != fsys::Kind::kRegular) {
    why = "not a regular file";
  } else if (info.size > kMaxSettingsBytes) {
    why = "larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
  }
  std::string text;
  if (why.empty()) {
    char block[4096];
    for (;;) {
      const long long got = fsys::read_some(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = fsys::reason(errno);
        break;
      }
      if (got == 0) break;
      text.append(block, static_cast<std::size_t>(got));
      // Checked again while reading, since the file may have grown after its size was taken. The
      // text passes the limit by one block at most.
      if (text.size() > kMaxSettingsBytes) {
        why = "larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
        break;
      }
    }
  }
  // Every outcome of the read comes through here, so the descriptor is closed once. The reason is
  // already in `why`, out of reach of a changed errno.
  fsys::close(fd);
  if (!why.empty()) {
    refused_ = true;
    warning = "velnox: " + name + ": not read as settings (" + why + "); using the defaults";
    return {};
  }
  // Split just as parse_settings does, but kept raw, comments and bad lines included, for store()
  // to write back.
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines_.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  std::vector<std::string> problems;
  Settings settings = parse_settings(text, problems);
  if (!problems.empty()) {
    warning = "velnox: " + name + " " + problems.front();
    if (problems.size() > 1) {
      warning += " (and " + std::to_string(problems.size() - 1) + " more bad lines)";
    }
  }
  return settings;
}

// Works from the lines load() kept and does not read the file again, so changes made to it by
// others since then are overwritten.
bool SettingsFile::store(const std::vector<std::pair<std::string, std::string>>& values,
                         std::string& error) {
  if (path_.empty()) return true;  // no place for settings
  if (refused_) {
    error =
        "velnox: " + shown(path_) + ": not a settings file that can be written; settings not kept";
    return false;
  }
  // Edited as a copy: lines_ takes the new lines only after the write succeeds, so a failed store
  // leaves it as it was.
  std::vector<std::string> lines = lines_;
  for (const auto& [name, value] : values) {
    bool found = false;
    for (std::string& line : lines) {
      // Comments and blank lines give nullopt, which equals no name. The search goes on after a
      // match: as the last of repeated lines wins on reading, all of them must change.
      if (line_name(line) != std::string_view(name)) continue;
      line = name + " = " + value;
      found = true;
    }
    if (!found) lines.push_back(name + " = " + value);
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  // A failure here is not reported by itself: the write that follows then fails and gives its own
  // reason.
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  std::string why;
  if (!write_file(path_, text, why)) {
    error = "velnox: " + why + "; playing on";
    return false;
  }
  lines_ = std::move(lines);
  return true;
}

}  // namespace pc
