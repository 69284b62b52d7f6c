// The record of a run: every input the PC services take, written as a script
// (script.h) that the headless host replays to the same run.
//
//   key K       each key taken from the keyboard buffer, in the order taken;
//               an extended key's two codes are one key
//   line TEXT   a line typed at gets whose keys were all kept and echoed,
//               ended by Enter; a line with Backspace, refused or extended
//               keys is written as its key items instead, which replay it
//               exactly
//   hold F N    N flag reads in a row that gave F (the low four bits)
//   time S      each clock read
//
// Items are written in the order the reads happen: any other item ends a run
// of equal flag reads. The file is brought up to date at every read, the
// open run of flag reads or the line being typed included, so a run that
// ends abruptly still leaves a complete record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/script_items.h"
#include "hosts/shared/outputs.h"
#include "platform/pc/input_log.h"
#include "platform/pc/keys.h"

namespace pc {

class Recorder final : public InputLog {
 public:
  Recorder() = default;
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Makes the file (an OutputFile: a regular file is written beside its
  // name and takes it at close()) and writes its first line; false with a
  // message when the file cannot be made or takes no line.
  bool open(const std::string& path, std::string& error);
  // Before open: the run skips the intro (--skip-intro), whose key waits are
  // then not in the record; its first line is then an item that makes the
  // replay skip it too.
  void set_skip_intro(bool skip) { skip_intro_ = skip; }
  // Closes the file; false when a write to it failed (then a file written
  // beside its name is dropped and the name keeps what it held).
  bool close();
  // Closes and drops the file written beside.
  void abandon();

  // The reads the services report (input_log.h).
  void key(KeyPress key) override;
  void begin_line(std::size_t limit) override;
  void end_line() override;
  void flags(uint8_t flags) override;
  void time(int64_t seconds) override;

 private:
  enum class Open { kNone, kHold, kLine };

  void set_tail(const std::string& text);
  void commit();
  void append(const std::string& text);
  void write_at(long long at, const std::string& text);
  bool line_exact() const;
  void failed(int error);

  OutputFile file_;
  std::string path_;
  bool opening_ = false;  // failures are said by open's caller
  int error_ = 0;         // why the first failure failed
  long long base_ = 0;    // where the open item starts in the file
  std::string tail_;      // the open item's text as it stands
  Open open_ = Open::kNone;
  uint8_t hold_flags_ = 0;
  int64_t hold_reads_ = 0;
  std::vector<KeyPress> line_;  // the keys of the line being typed
  std::size_t line_limit_ = 0;
  bool failed_ = false;
  bool skip_intro_ = false;
  bool warned_unnamed_ = false;
};

}  // namespace pc
