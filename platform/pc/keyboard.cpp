// The keyboard: a 15-key buffer like the PC's, key codes as getch gives
// them, the flag byte, and the names scripts use for keys.
#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "platform/pc/host.h"
#include "platform/pc/host_services.h"
#include "platform/pc/input_log.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/services.h"

namespace pc {
namespace {

constexpr std::size_t kBufferKeys = 15;

// A ring: head is the oldest key, and the next free slot lies count places after it, modulo
// kBufferKeys.
struct Buffer {
  std::array<KeyPress, kBufferKeys> keys{};
  std::size_t head = 0;
  std::size_t count = 0;
};

Buffer buffer;
// Set between the two reads of an extended key, whose KeyPress has by then left the buffer.
std::optional<uint8_t> pending_scan;  // second code of an extended key
// Counts calls of getch, not keys: an extended key read through it counts twice, and the keys gets
// reads through next_key_code don't count.
int getch_count = 0;

// Scan codes of the printable characters on a US keyboard, from space (32)
// to tilde (126); shifted characters share their key's code.
constexpr uint8_t kCharScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

struct NamedKey {
  const char* name;
  uint8_t ascii;
  uint8_t scan;
};

constexpr NamedKey kNamedKeys[] = {
    {"enter", 13, 0x1C}, {"esc", 27, 0x01}, {"space", 32, 0x39}, {"backspace", 8, 0x0E},
    {"tab", 9, 0x0F},    {"ctrl-2", 0, 3},  {"up", 0, 72},       {"down", 0, 80},
    {"left", 0, 75},     {"right", 0, 77},  {"home", 0, 71},     {"end", 0, 79},
    {"pgup", 0, 73},     {"pgdn", 0, 81},   {"ins", 0, 82},      {"del", 0, 83},
    {"f1", 0, 59},       {"f2", 0, 60},     {"f3", 0, 61},       {"f4", 0, 62},
    {"f5", 0, 63},       {"f6", 0, 64},     {"f7", 0, 65},       {"f8", 0, 66},
    {"f9", 0, 67},       {"f10", 0, 68},
};

// Left ALT with a digit gives 0 and these codes, 1 to 9 then 0.
constexpr uint8_t kAltDigitScan = 0x78, kAltZeroScan = 0x81;

}  // namespace

// Only name is folded to lower case, so lower must already be in lower case.
bool same_name_nocase(std::string_view name, std::string_view lower) {
  if (name.size() != lower.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(name[k])) != static_cast<unsigned char>(lower[k])) {
      return false;
    }
  }
  return true;
}

bool key_for_char(char c, uint8_t& ascii, uint8_t& scan) {
  const int code = static_cast<unsigned char>(c);
  if (code < 32 || code > 126) return false;
  ascii = static_cast<uint8_t>(code);
  scan = kCharScan[code - 32];
  return true;
}

bool key_by_name(std::string_view name, uint8_t& ascii, uint8_t& scan) {
  // A lone space is refused; that key is named "space". Other single characters keep their case,
  // so "A" and "a" give different codes.
  if (name.size() == 1) return name[0] != ' ' && key_for_char(name[0], ascii, scan);
  for (const NamedKey& k : kNamedKeys) {
    if (same_name_nocase(name, k.name)) {
      ascii = k.ascii;
      scan = k.scan;
      return true;
    }
  }
  // ctrl-a .. ctrl-z: codes 1..26 with the letter's scan code.
  if (name.size() == 6 && same_name_nocase(name.substr(0, 5), "ctrl-")) {
    const int letter = std::tolower(static_cast<unsigned char>(name[5]));
    if (letter >= 'a' && letter <= 'z') {
      ascii = static_cast<uint8_t>(letter - 'a' + 1);
      // The table starts at character 32, so the lower-case letter less 32 is its index: ctrl-c
      // gives code 3 and, from index 67, scan 0x2E.
      scan = kCharScan[letter - 32];
      return true;
    }
  }
  // alt-a .. alt-z, alt-0 .. alt-9: the extended codes of the left ALT.
  if (name.size() == 5 && same_name_nocase(name.substr(0, 4), "alt-")) {
    const int c = std::tolower(static_cast<unsigned char>(name[4]));
    if (c >= 'a' && c <= 'z') {
      ascii = 0;
      scan = kCharScan[c - 32];
      return true;
    }
    if (c >= '0' && c <= '9') {
      ascii = 0;
      // Digits 1 to 9 run on from 0x78, so alt-3 gives 0x7A; 0 comes after 9 and has its own
      // constant.
      scan = c == '0' ? kAltZeroScan : static_cast<uint8_t>(kAltDigitScan + (c - '1'));
      return true;
    }
  }
  return false;
}

// The reverse of key_by_name, except that keys sharing a character code share one name; an empty
// string means the key has no name.
std::string key_name(uint8_t ascii, uint8_t scan) {
  for (const NamedKey& k : kNamedKeys) {
    // A nonzero character decides alone, whatever the scan code; extended keys all have character
    // 0 and are told apart by scan. As this table is searched first, code 13 is "enter" and not
    // "ctrl-m", and likewise 8 and 9 are "backspace" and "tab".
    if (k.ascii == ascii && (k.ascii != 0 || k.scan == scan)) return k.name;
  }
  if (ascii >= 1 && ascii <= 26) return std::string("ctrl-") + static_cast<char>('a' + ascii - 1);
  if (ascii > 32 && ascii < 127) return std::string(1, static_cast<char>(ascii));
  if (ascii == 0) {
    if (scan == kAltZeroScan) return "alt-0";
    if (scan >= kAltDigitScan && scan < kAltDigitScan + 9) {
      return std::string("alt-") + static_cast<char>('1' + (scan - kAltDigitScan));
    }
    for (char c = 'a'; c <= 'z'; ++c) {
      // Only the letters' entries are searched, since other characters' scan codes have no alt-
      // name here: scan 0x1E gives "alt-a".
      if (kCharScan[c - 32] == scan) return std::string("alt-") + c;
    }
  }
  return {};
}

bool keyboard_push(uint8_t ascii, uint8_t scan) {
  if (buffer.count == kBufferKeys) return false;
  // With head 13 and count 4, the new key goes to slot 17 % 15 = 2.
  buffer.keys[(buffer.head + buffer.count) % kBufferKeys] = KeyPress{ascii, scan};
  ++buffer.count;
  return true;
}

// Leaves pending_scan alone, so an extended key the game has half read still gives its second
// code. The outputs are unchanged when the buffer is empty.
bool keyboard_pop(uint8_t& ascii, uint8_t& scan) {
  if (buffer.count == 0) return false;
  const KeyPress key = buffer.keys[buffer.head];
  buffer.head = (buffer.head + 1) % kBufferKeys;
  --buffer.count;
  ascii = key.ascii;
  scan = key.scan;
  return true;
}

void keyboard_clear() {
  buffer.head = 0;
  buffer.count = 0;
  // Without this the next read would return the scan code of a key from before the clearing.
  pending_scan.reset();
}

void reset_keyboard() {
  keyboard_clear();
  getch_count = 0;
}

// Gives one code a call, for both getch and gets: an ordinary key is one code, an extended key is
// 0 and then its scan code. Up, for example, reads as 0, then 72. The host is told before each
// code, the second one included.
int next_key_code() {
  host().before_key_read();
  if (pending_scan) {
    const uint8_t scan = *pending_scan;
    pending_scan.reset();
    return scan;
  }
  while (buffer.count == 0) host().wait_for_key();
  const KeyPress key = buffer.keys[buffer.head];
  buffer.head = (buffer.head + 1) % kBufferKeys;
  --buffer.count;
  // Logged once as a whole key, when it leaves the buffer; the later read of its scan code adds
  // nothing to the log.
  if (InputLog* r = input_log()) r->key(key);
  if (key.ascii == 0) {
    pending_scan = key.scan;
    return 0;
  }
  return key.ascii;
}

int getch() {
  ++getch_count;
  return next_key_code();
}

int getch_calls() { return getch_count; }

// Logs the same value it returns, so the log holds exactly what the caller saw.
uint8_t keyflags() {
  const uint8_t flags = host().flags();
  if (InputLog* r = input_log()) r->flags(flags);
  return flags;
}

}  // namespace pc
