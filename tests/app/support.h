// What the app tests share: a temporary folder per test, running the built heist program, and reading and
// writing small files.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace heist::test {

// A fresh folder for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readText(const std::filesystem::path& file);
void writeText(const std::filesystem::path& file, const std::string& text);
std::vector<std::string> readLines(const std::filesystem::path& file);

struct HeistRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs $HEIST_BIN with `args` and waits for it. The child gets this process's environment without a display
// (so it runs headless), with HEIST_SAVE and HEIST_EVENTS pointing into `scratch`, and with `env` on top ("" removes
// a name).
HeistRun runHeist(const std::vector<std::string>& args, const TempDir& scratch,
                  const std::map<std::string, std::string>& env = {});

// The same in two steps, for a test that does something while the program runs. Its output goes to
// `scratch`/NAME.stdout and NAME.stderr.
struct StartedHeist {
  int pid = -1;
  std::filesystem::path outFile, errFile;
};
StartedHeist startHeist(const std::vector<std::string>& args, const TempDir& scratch,
                        const std::map<std::string, std::string>& env = {}, const std::string& name = "heist");
HeistRun waitHeist(const StartedHeist& started);

// A fixture file of this folder, as the tests' working directory (the repository) sees it.
std::string fixture(const std::string& name);

}  // namespace heist::test
