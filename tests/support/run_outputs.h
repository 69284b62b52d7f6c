// What the built program's whole runs are fed and leave behind: a script of
// one game (or many back to back) and the check of a WAV file it wrote.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velnox_test {

// One game: every screen's key, then the play with fire held and moving.
inline constexpr const char* kOneGame =
    "key space\nkey space\nkey space\nkey space\nkey space\n"
    "key 2\nkey space\nkey 2\nkey space\nkey space\nhold rshift+alt 40\n";

// `n` games back to back.
std::string games(int n);

// A WAV file whose header says its own size and holds some sound (or none,
// when `may_be_silent`: a run ended before its first tone).
::testing::AssertionResult valid_wav(const std::filesystem::path& path, bool may_be_silent = false);

}  // namespace velnox_test
