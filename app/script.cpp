// The script reader.
#include "app/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pc {
namespace {

// Line ends are not blanks: parse_script cuts the text at each newline, and ScriptLines::take
// drops one carriage return from the end of a line.
constexpr std::string_view kBlanks = " \t";

std::string_view trim_left(std::string_view s) {
  const std::size_t k = s.find_first_not_of(kBlanks);
  return k == std::string_view::npos ? std::string_view{} : s.substr(k);
}

// Splits off the next blank-separated word of s.
std::string_view next_word(std::string_view& s) {
  s = trim_left(s);
  // Without a blank the search gives npos, and min turns that into the whole remainder. From "key
  // a" the word is "key" and " a" stays: the blank is left in place, which the line item relies on
  // to remove exactly one.
  const std::size_t end = std::min(s.find_first_of(kBlanks), s.size());
  const std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

bool parse_count(std::string_view text, int64_t& value) {
  // from_chars would accept a minus sign, so signs are refused beforehand. An empty word, a number
  // too large for 64 bits and trailing characters, as in "12x", fail as well.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

// A word of the script as a message shows it: its first 32 characters, with
// bytes that are not printable 7-bit text written as \xHH, so that a binary
// or huge file still gives a short message that is safe on a terminal.
std::string quoted(std::string_view s) {
  constexpr std::size_t kShown = 32;
  std::string out = "\"";
  // The limit counts characters of the script, not of the message. With each written as four, a
  // message word has at most 128 characters besides the quotes and dots.
  for (std::size_t k = 0; k < s.size() && k < kShown; ++k) {
    // Made unsigned so that the shift and mask below give indexes from 0 to 15: byte 0xE9 becomes
    // \xE9.
    const auto c = static_cast<unsigned char>(s[k]);
    if (c >= 32 && c <= 126) {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  if (s.size() > kShown) out += "...";
  return out + "\"";
}

// The record item's value: a score the game can hold, then the holder's
// name, the rest of the line after one blank.
std::string parse_record(std::string_view rest, Script& script) {
  rest = trim_left(rest);
  const std::size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
  const std::string_view number = rest.substr(0, end);
  rest.remove_prefix(end);
  float score = 0.0f;
  if (!parse_decimal(number, false, score) || score > 1.0e9f) {
    return "record needs a score from 0 to 1000000000, not " + quoted(number);
  }
  // One blank is the separator and any further ones belong to the name, so "record 5000" followed
  // by two blanks and "AB" gives a name of three characters. An absent name is accepted as empty.
  if (!rest.empty()) rest.remove_prefix(1);
  constexpr std::size_t kNameMost = 3;
  // A comment cannot follow on this line, because its characters would count as part of the name.
  if (rest.size() > kNameMost) return "record's name has more than 3 characters";
  for (const char c : rest) {
    if (c < 32 || c > 126) return "record's name holds a character that cannot be typed";
  }
  script.record = Script::Record{score, std::string(rest)};
  return {};
}

// The carry item's pairs.
std::string parse_carry(std::string_view rest, Script& script) {
  bool any = false;
  for (;;) {
    const std::string_view name = next_word(rest);
    if (name.empty() || name[0] == '#') break;
    const std::string_view number = next_word(rest);
    const CarriedName* known = nullptr;
    for (const CarriedName& c : kCarriedNames) {
      if (name == c.name) known = &c;
    }
    if (known == nullptr) return "carry names no such variable: " + quoted(name);
    // The list holds the pairs of all carry lines read so far, so a name repeated on a later line
    // is refused too.
    for (const Script::Carried& c : script.carried) {
      if (c.name == name) return "carry names " + quoted(name) + " more than once";
    }
    float value = 0.0f;
    const bool read = parse_decimal(number, true, value) && value >= -1.0e6f && value <= 1.0e6f;
    // For a whole variable the value must have no fraction and fit in 16 bits, as set_script_start
    // narrows it to int16_t: 2.5 and 40000 are refused. Other variables need only the wider range
    // above.
    const bool whole_ok =
        !known->whole || (value == std::trunc(value) && value >= -32768.0f && value <= 32767.0f);
    if (!read || !whole_ok) {
      return "carry needs a " + std::string(known->whole ? "whole number" : "number") + " for " +
             quoted(name) + ", not " + quoted(number);
    }
    // Pairs before a bad one are already stored when the error is returned. parse_script then
    // drops the whole parsed script, so none of them take effect.
    script.carried.push_back(Script::Carried{std::string(name), value});
    any = true;
  }
  if (!any) return "carry needs a name and a value";
  return {};
}

// Parses one line into `script`; returns an error message or "".
// `seen` says whether an item came before this line, and is set when it
// holds one; `played` the same for the items of input.
std::string parse_line(std::string_view line, Script& script, bool& seen, bool& played) {
  std::string_view rest = line;
  const std::string_view item = next_word(rest);
  if (item.empty() || item[0] == '#') return {};
  // Read before `seen` is set, so it is true for the first item alone. Blank lines and comments
  // have returned above and may stand before the intro.
  const bool first = !seen;
  seen = true;

  if (item == "record") {
    if (played) return "record comes before every key, line, hold and time";
    if (script.record) return "record is given more than once";
    return parse_record(rest, script);
  }
  if (item == "carry") {
    if (played) return "carry comes before every key, line, hold and time";
    return parse_carry(rest, script);
  }
  // The record and carry items have returned by now and leave `played` unset, so they may follow
  // each other in either order. An unknown item sets it too, but its error ends the parse.
  if (item != "intro") played = true;

  if (item == "intro") {
    const std::string_view how = next_word(rest);
    const std::string_view extra = next_word(rest);
    if ((how != "skip" && how != "play") || (!extra.empty() && extra[0] != '#')) {
      return "intro needs skip or play";
    }
    if (!first) return "intro comes before every other item";
    script.skip_intro = how == "skip";
    return {};
  }

  if (item == "line") {
    // The text after the one blank that follows the word, exactly as written.
    if (!rest.empty()) rest.remove_prefix(1);
    // The text goes on to the end of the line with no comment taken off: a '#' in it is typed like
    // any other character.
    if (!line_keys(rest, script.keys)) return "line text holds a character that cannot be typed";
    return {};
  }

  std::string_view args[2];
  int wanted = 0;
  if (item == "key" || item == "time") {
    wanted = 1;
  } else if (item == "hold") {
    wanted = 2;
  } else {
    return "unknown item " + quoted(item) + " (expected key, line, hold or time)";
  }
  // An argument is taken as it is, so the '#' in "key #" is the name of a key. Only a word after
  // the last wanted argument can begin a comment.
  for (int k = 0; k < wanted; ++k) {
    args[k] = next_word(rest);
    if (args[k].empty())
      return quoted(item) + " needs " + (wanted == 1 ? "an argument" : "two arguments");
  }
  const std::string_view extra = next_word(rest);
  if (!extra.empty() && extra[0] != '#')
    return "unexpected " + quoted(extra) + " after " + quoted(item);

  if (item == "key") {
    KeyPress key{};
    if (!key_by_name(args[0], key.ascii, key.scan)) return "unknown key " + quoted(args[0]);
    script.keys.push_back(key);
  } else if (item == "time") {
    int64_t seconds = 0;
    if (!parse_count(args[0], seconds)) return "time needs whole seconds, not " + quoted(args[0]);
    script.times.push_back(seconds);
  } else {
    HoldItem hold{};
    if (!parse_flags(args[0], hold.flags)) {
      return "unknown flags " + quoted(args[0]) +
             " (none, or rshift, lshift, ctrl, alt joined with +)";
    }
    // A hold of zero reads would have no effect on any read and is refused together with negative
    // and malformed counts.
    if (!parse_count(args[1], hold.reads) || hold.reads < 1) {
      return "hold needs a count of reads of 1 or more, not " + quoted(args[1]);
    }
    script.holds.push_back(hold);
  }
  return {};
}

}  // namespace

// Checks the shape of the text before converting it, as strtof would also take exponents,
// hexadecimal, "inf" and "nan". "12", "0.5" and, where allowed, "-3" pass; ".5", "5.", "+1" and
// "1e5" do not. `value` counts only when the result is true, since it may already be overwritten
// on failure.
bool parse_decimal(std::string_view text, bool negative_ok, float& value) {
  std::string_view digits = text;
  if (negative_ok && !digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  // Only the first point splits the text. A second one lands in the part after it and fails the
  // digit test.
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view part =
      point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
  const auto all_digits = [](std::string_view d) {
    return !d.empty() && d.size() <= 40 &&
           std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(whole) || (point != std::string_view::npos && !all_digits(part))) return false;
  // The program keeps the "C" locale, where strtof's decimal point is '.'.
  const std::string copy(text);
  value = std::strtof(copy.c_str(), nullptr);
  // Forty digits are allowed but can exceed a float: forty nines convert to infinity and are
  // refused here.
  return std::isfinite(value);
}

std::string decimal_text(float value) {
  char text[64] = "0";
  // Tries more decimals until the text reads back as the same float. For 0.5, "0" fails and "0.5"
  // is kept. A value that needs more than 12 decimals keeps the last, rounded text. No exponent is
  // used, because parse_decimal would refuse it. The longest text, with a sign, 39 digits, a point
  // and 12 decimals, fits the buffer.
  for (int decimals = 0; decimals <= 12; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(value));
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

bool parse_flags(std::string_view text, uint8_t& flags) {
  if (text == "none") {
    flags = 0;
    return true;
  }
  uint8_t result = 0;
  while (true) {
    const std::size_t plus = text.find('+');
    // After a trailing or doubled '+' the name is empty and is refused. "none" is known only when
    // it stands alone, so "none+alt" fails; a name given twice sets the same bit again.
    const std::string_view name = text.substr(0, plus);
    if (name == "rshift") {
      result |= kRightShift;
    } else if (name == "lshift") {
      result |= kLeftShift;
    } else if (name == "ctrl") {
      result |= kCtrl;
    } else if (name == "alt") {
      result |= kAlt;
    } else {
      return false;
    }
    if (plus == std::string_view::npos) break;
    text.remove_prefix(plus + 1);
  }
  flags = result;
  return true;
}

bool line_keys(std::string_view text, std::vector<KeyPress>& keys) {
  // Keys are gathered apart and added at the end, so a character that cannot be typed leaves
  // `keys` as it was.
  std::vector<KeyPress> typed;
  for (const char c : text) {
    KeyPress key{};
    if (!key_for_char(c, key.ascii, key.scan)) return false;
    typed.push_back(key);
  }
  // The carriage return that ends the line is added even for empty text, so an item without text
  // still gives one key press.
  typed.push_back(KeyPress{13, 0x1C});
  keys.insert(keys.end(), typed.begin(), typed.end());
  return true;
}

bool ScriptLines::take(std::string_view line, Script& script, std::string& error) {
  // Counts blank and comment lines too, so that messages give the line's place in the script,
  // starting at 1. The count and the two order flags last from call to call, so each script needs
  // its own reader.
  ++number_;
  if (line.size() > kMaxScriptLine) {
    error = "line " + std::to_string(number_) + ": longer than " +
            std::to_string(kMaxScriptLine >> 20) + " MiB";
    return false;
  }
  // A byte order mark, as some editors begin a file of UTF-8.
  constexpr std::string_view kMark = "\xEF\xBB\xBF";
  if (number_ == 1 && line.substr(0, kMark.size()) == kMark) line.remove_prefix(kMark.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string message = parse_line(line, script, seen_, played_);
  if (!message.empty()) {
    error = "line " + std::to_string(number_) + ": " + message;
    return false;
  }
  return true;
}

bool parse_script(std::string_view text, Script& script, std::string& error) {
  ScriptLines reader;
  // Everything is read into a script of its own first, so an error on any line leaves the caller's
  // `script` unchanged.
  Script parsed;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (!reader.take(text.substr(0, end), parsed, error)) return false;
    // The last line may lack a newline. Then `end` is already the size, and removing one more than
    // that would be undefined, hence the min. For "a\nb" the first pass removes two characters,
    // the second one.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  // Lists are added after what the caller's script already holds, while the intro and record
  // replace earlier ones only if this text gives them. The checks for repeated items cover this
  // text alone.
  script.keys.insert(script.keys.end(), parsed.keys.begin(), parsed.keys.end());
  script.holds.insert(script.holds.end(), parsed.holds.begin(), parsed.holds.end());
  script.times.insert(script.times.end(), parsed.times.begin(), parsed.times.end());
  if (parsed.skip_intro) script.skip_intro = parsed.skip_intro;
  if (parsed.record) script.record = parsed.record;
  script.carried.insert(script.carried.end(), parsed.carried.begin(), parsed.carried.end());
  return true;
}

}  // namespace pc
