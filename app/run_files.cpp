// The run's files, checked before any is opened.
#include "app/run_files.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <vector>

#include "app/replay.h"
#include "hosts/shared/file_system.h"
#include "hosts/shared/outputs.h"
#include "hosts/shared/path_names.h"
#include "platform/gfx/hershey.h"
#include "platform/pc/host_services.h"

namespace pc {
namespace {

// Where a name leads, to tell whether two names are one file: its device
// and inode, or for a name not taken yet its folder's and its last name.
struct FileId {
  uint64_t dev = 0;
  uint64_t ino = 0;
  std::string name;
  bool operator==(const FileId& o) const { return dev == o.dev && ino == o.ino && name == o.name; }
};

struct Named {
  std::string option;  // "--trace", or what the input is
  std::string path;
  std::string what;  // as messages name it: "the trace"
  std::string real;  // where it leads
};

using fsys::folder_of;
using fsys::name_of;

std::optional<FileId> file_id(const std::string& real) {
  const fsys::Info at = fsys::info(real);
  if (at.kind != fsys::Kind::kMissing) return FileId{at.dev, at.ino, {}};
  const fsys::Info folder = fsys::info(folder_of(real));
  if (folder.kind == fsys::Kind::kMissing) return std::nullopt;
  return FileId{folder.dev, folder.ino, name_of(real)};
}

// A device that is not standard output (/dev/null) may take several
// outputs harmlessly; standard output takes one.
bool shared_harmlessly(const Named& n) {
  if (n.path == "-") return false;
  const fsys::Info at = fsys::info(n.real);
  if (at.kind != fsys::Kind::kDevice) return false;
  const fsys::Info null = fsys::info(std::string(fsys::kNullDevice));
  const bool is_null = null.kind == fsys::Kind::kDevice && at.rdev == null.rdev;
  return is_null || !is_standard_output(n.path);
}

bool refuse_pair(const Named& a, const Named& b) {
  std::fprintf(stderr, "velnox: %s %s and %s %s are the same file\n", a.option.c_str(),
               shown(a.path).c_str(), b.option.c_str(), shown(b.path).c_str());
  return false;
}

}  // namespace

RunFiles check_run_files(const Options& o) {
  RunFiles r;
  std::vector<Named> outputs;
  for (const Named& n :
       {Named{"--record", o.record, "the record", {}}, Named{"--trace", o.trace, "the trace", {}},
        Named{"--sound-log", o.sound_log, "the sound log", {}},
        Named{"--wav", o.wav, "the sound", {}}}) {
    if (!n.path.empty()) outputs.push_back(n);
  }
  std::vector<Named> inputs;
  if (!o.script.empty()) inputs.push_back({"--script", o.script, "the script", {}});
  if (!o.replay.empty() && !replay_names_rank(o.replay) && !looks_like_link(o.replay)) {
    inputs.push_back({"--replay", o.replay, "the replay", {}});
  }
  const std::string pictures = data_file_path("VELNOX.BMP");
  if (!pictures.empty()) inputs.push_back({"the pictures", pictures, "the pictures", {}});
  for (int font = 1; font <= 4; ++font) {
    const std::string file = gfx::hershey::font_file(font);
    if (!file.empty()) inputs.push_back({"a font", file, "a font", {}});
  }

  // Where each name leads; a loop of links is no file at all.
  for (std::vector<Named>* list : {&outputs, &inputs}) {
    for (Named& n : *list) {
      const std::optional<std::string> real = n.path == "-" ? n.path : fsys::resolve(n.path);
      if (!real) {
        std::fprintf(stderr, "velnox: %s: cannot %s %s%s\n", shown(n.path).c_str(),
                     list == &outputs ? "write" : "read", n.what.c_str(), because(ELOOP).c_str());
        r.ok = false;
        return r;
      }
      n.real = *real;
    }
  }
  for (const Named& n : outputs) {
    if (is_standard_output(n.path)) r.output_on_stdout = true;
  }

  // No file the run names may lie in the shots folder under a shot's name:
  // a shot would replace it.
  if (!o.shots.empty()) {
    const std::optional<std::string> shots = fsys::resolve(o.shots);
    const std::optional<FileId> folder = shots ? file_id(*shots) : std::nullopt;
    for (const std::vector<Named>* list : {&outputs, &inputs}) {
      for (const Named& n : *list) {
        if (!folder || n.path == "-" || !is_shot_name(name_of(n.real))) continue;
        if (file_id(folder_of(n.real)) != folder) continue;
        std::fprintf(stderr, "velnox: %s %s is in the shots folder, named as a shot\n",
                     n.option.c_str(), shown(n.path).c_str());
        r.ok = false;
        return r;
      }
    }
  }

  // Two outputs on one file, or an output on a file the run reads, would
  // lose one of them. A record may replace its own script (a regular
  // file): it is written beside it and takes its place at the end.
  const auto id_of = [](const Named& n) -> std::optional<FileId> {
    if (n.path == "-") {
      const fsys::Info out = fsys::info(1);
      if (out.kind == fsys::Kind::kMissing) return std::nullopt;
      return FileId{out.dev, out.ino, {}};
    }
    return file_id(n.real);
  };
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const std::optional<FileId> id = id_of(outputs[k]);
    if (!id || shared_harmlessly(outputs[k])) continue;  // what cannot be made is said when opened
    for (std::size_t j = 0; j < k; ++j) {
      if (id_of(outputs[j]) == id) {
        r.ok = refuse_pair(outputs[j], outputs[k]);
        return r;
      }
    }
    for (const Named& input : inputs) {
      if (file_id(input.real) != id) continue;
      if (outputs[k].option == "--record" && input.option == "--script" &&
          fsys::info(input.real).kind == fsys::Kind::kRegular) {
        r.record_replaces_script = true;
        continue;
      }
      r.ok = refuse_pair(outputs[k], input);
      return r;
    }
  }
  return r;
}

}  // namespace pc
