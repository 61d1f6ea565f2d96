/*
 * Runs the built heist program as a child process with a controlled environment and collects what
 * it printed, and gives the tests temporary folders and small file helpers. A run goes from
 * startHeist, which sends the child's output to files in the scratch folder, to waitHeist, which
 * reaps the child and then reads those files. The scratch folder must therefore outlive the run.
 */
#include "support.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace heist::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the X's in place, so it needs a buffer it may change.
  std::string pattern = (fs::temp_directory_path() / "heist-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// A file that is missing or cannot be opened reads as "".
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> readLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

StartedHeist startHeist(const std::vector<std::string>& args, const TempDir& scratch,
                        const std::map<std::string, std::string>& env, const std::string& name) {
  const char* bin = std::getenv("HEIST_BIN");
  if (bin == nullptr) throw std::runtime_error("HEIST_BIN is not set: run the tests through ctest");

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars.erase("DISPLAY");
  vars.erase("WAYLAND_DISPLAY");
  vars["HEIST_SAVE"] = (scratch / "progress.db").string();
  vars["HEIST_EVENTS"] = (scratch / "events.jsonl").string();
  // Applied last, so a test can override even the save and events paths set above.
  for (auto& [k, v] : env) {
    if (v.empty())
      vars.erase(k);
    else
      vars[k] = v;
  }
  std::vector<std::string> envText;
  for (auto& [k, v] : vars) envText.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers reach into envText, so it must be complete before the first is taken; growing
  // it later could move the strings.
  for (auto& s : envText) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argText{bin};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argText) argv.push_back(s.data());
  argv.push_back(nullptr);

  StartedHeist started;
  started.outFile = scratch / (name + ".stdout");
  started.errFile = scratch / (name + ".stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, started.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, started.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int rc = posix_spawn(&started.pid, bin, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error instead of setting errno.
  if (rc != 0) throw std::runtime_error(std::string("cannot start ") + bin);
  return started;
}

HeistRun waitHeist(const StartedHeist& started) {
  int status = 0;
  waitpid(started.pid, &status, 0);
  HeistRun run;
  // A child killed by a signal gets 128 plus its number, as in a shell: 11 gives 139.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = readText(started.outFile);
  run.err = readText(started.errFile);
  return run;
}

HeistRun runHeist(const std::vector<std::string>& args, const TempDir& scratch,
                  const std::map<std::string, std::string>& env) {
  return waitHeist(startHeist(args, scratch, env));
}

std::string fixture(const std::string& name) { return "tests/app/fixtures/" + name; }

}  // namespace heist::test
