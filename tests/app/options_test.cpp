// The command line of a run: what each option sets, and the message each mistake gets.
#include "app/options.h"

#include <functional>

#include <gtest/gtest.h>

namespace heist::test {
namespace {

// `args` starts at the first option, without the program's name. `check` looks only at the options
// its row is about.
struct GoodCase {
  std::vector<std::string> args;
  std::function<void(const RunOptions&)> check;
};

TEST(RunOptions, GoodCommandLinesSetWhatTheySay) {
  // Some rows fix the edges of a range: 0 is allowed for --frames and --seconds, and
  // 18446744073709551615 is 2^64 - 1, the largest seed that fits 64 bits. One more than that is
  // refused in the table of mistakes below.
  const GoodCase cases[] = {
      {{},
       [](const RunOptions& o) {
         // Options that were not given are unset, not zero, which is how no --frames at all can be
         // told from --frames 0.
         EXPECT_FALSE(o.scene || o.save || o.content || o.seconds || o.frames || o.seed || o.input || o.dump ||
                      o.trace || o.screenshot);
         EXPECT_FALSE(o.headless || o.autoplay || o.debug || o.help);
         // Unlike the optional values above, traceEvery holds a usable number even when the option
         // is absent.
         EXPECT_EQ(o.traceEvery, 1u);
       }},
      {{"--scene", "a.json", "--save", "p.db", "--content", "c"},
       [](const RunOptions& o) {
         EXPECT_EQ(*o.scene, "a.json");
         EXPECT_EQ(*o.save, "p.db");
         EXPECT_EQ(*o.content, "c");
       }},
      {{"--scene=a.json", "--seconds=2.5"},
       [](const RunOptions& o) {
         // A value may follow its option as the next word or after "=". This row takes the second
         // form, the row before it the first.
         EXPECT_EQ(*o.scene, "a.json");
         EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
       }},
      {{"--headless", "--autoplay", "--debug"},
       [](const RunOptions& o) {
         EXPECT_TRUE(o.headless);
         EXPECT_TRUE(o.autoplay);
         EXPECT_TRUE(o.debug);
       }},
      {{"--frames", "0"}, [](const RunOptions& o) { EXPECT_EQ(*o.frames, 0u); }},
      {{"--seconds", "0"}, [](const RunOptions& o) { EXPECT_EQ(*o.seconds, 0.0); }},
      {{"--seed", "18446744073709551615"}, [](const RunOptions& o) { EXPECT_EQ(*o.seed, UINT64_MAX); }},
      {{"--dump", "-"}, [](const RunOptions& o) { EXPECT_EQ(*o.dump, "-"); }},
      {{"--trace", "t.jsonl", "--trace-objects", "Main,House3/Popup", "--trace-every", "10"},
       [](const RunOptions& o) {
         EXPECT_EQ(*o.trace, "t.jsonl");
         // The list is split at commas only, so the slash stays part of the second object's path.
         EXPECT_EQ(o.traceObjects, (std::vector<std::string>{"Main", "House3/Popup"}));
         EXPECT_EQ(o.traceEvery, 10u);
       }},
      {{"--screenshot", "s.png", "--at", "3"},
       [](const RunOptions& o) {
         EXPECT_EQ(*o.screenshot, "s.png");
         // --at fills screenshotAt. The two options go together: the table below refuses either
         // one without the other.
         EXPECT_DOUBLE_EQ(*o.screenshotAt, 3.0);
       }},
      {{"--input", "i.json"}, [](const RunOptions& o) { EXPECT_EQ(*o.input, "i.json"); }},
      {{"--record", "r.json", "--hash-every", "5"},
       [](const RunOptions& o) {
         EXPECT_EQ(*o.record, "r.json");
         // --hash-every is accepted here because --record is present; with neither --record nor
         // --trace it is a mistake.
         EXPECT_EQ(*o.hashEvery, 5u);
       }},
      // --help wins over what else is wrong, so that asking for help always works.
      {{"--help", "--seconds", "1", "--frames", "2"}, [](const RunOptions& o) { EXPECT_TRUE(o.help); }},
  };
  for (const GoodCase& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    RunOptions o;
    // The ASSERT form ends the whole test at the first row that throws, because `o` would then
    // hold only its defaults and the row's check would be meaningless.
    ASSERT_NO_THROW(o = parseRunOptions(c.args));
    c.check(o);
  }
}

// `message` is the complete text of the UsageError, compared letter for letter, so rewording a
// message in the parser means changing its row here.
struct BadCase {
  std::vector<std::string> args;
  std::string message;
};

TEST(RunOptions, EachMistakeGetsItsOwnMessage) {
  // A next word that starts with "--" is not taken as a value, so "--dump --headless" reports a
  // missing value. A single dash is taken: "-1" reaches the number check of --seconds, and "-"
  // stands for standard output. Numbers must use up their whole text, which rules out "2s" and
  // "1.5" frames. Rows about one option's value also give the options it depends on, as
  // --trace-every 0 does, so that only the value is wrong.
  const BadCase cases[] = {
      {{"--bogus"}, "unknown option --bogus (see heist --help)"},
      {{"--bogus=1"}, "unknown option --bogus (see heist --help)"},
      {{"-x"}, "unexpected \"-x\" (options start with --; see heist --help)"},
      {{"--headless", "stray"}, "unexpected \"stray\" (options start with --; see heist --help)"},
      {{"--scene"}, "--scene needs a value: --scene FILE"},
      {{"--dump", "--headless"}, "--dump needs a value: --dump FILE"},
      {{"--scene="}, "--scene needs a file name"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
      {{"--seconds", "soon"}, "--seconds needs a number of seconds, 0 or more (got \"soon\")"},
      {{"--seconds", "-1"}, "--seconds needs a number of seconds, 0 or more (got \"-1\")"},
      {{"--seconds", "inf"}, "--seconds needs a number of seconds, 0 or more (got \"inf\")"},
      {{"--seconds", "nan"}, "--seconds needs a number of seconds, 0 or more (got \"nan\")"},
      {{"--seconds", "2s"}, "--seconds needs a number of seconds, 0 or more (got \"2s\")"},
      {{"--frames", "1.5"}, "--frames needs a whole number, 0 or more (got \"1.5\")"},
      {{"--frames", "-3"}, "--frames needs a whole number, 0 or more (got \"-3\")"},
      {{"--seed", "18446744073709551616"}, "--seed needs a whole number, 0 or more (got \"18446744073709551616\")"},
      {{"--trace", "t", "--trace-objects", "A", "--trace-every", "0"},
       "--trace-every needs a whole number, 1 or more (got \"0\")"},
      {{"--trace", "t", "--trace-objects", "A,,B"},
       "--trace-objects needs object paths or names separated by commas, with none empty (got \"A,,B\")"},
      {{"--trace", "t", "--trace-objects", "A,"},
       "--trace-objects needs object paths or names separated by commas, with none empty (got \"A,\")"},
      {{"--seconds", "1", "--frames", "60"}, "give --seconds or --frames, not both"},
      {{"--trace-objects", "A"}, "--trace-objects needs --trace FILE"},
      {{"--trace-every", "5"}, "--trace-every needs --trace FILE"},
      {{"--trace", "t.jsonl"}, "--trace needs --trace-objects A,B,C: the objects to follow, by path or name"},
      {{"--screenshot", "s.png"}, "--screenshot needs --at SECONDS: when to take it"},
      {{"--at", "2"}, "--at needs --screenshot FILE"},
      {{"--dump", "-", "--trace", "-", "--trace-objects", "A"},
       "--dump and --trace cannot both write to standard output"},
      {{"--hash-every", "5"}, "--hash-every needs --record FILE or --trace FILE"},
      {{"--record", "r.json", "--hash-every", "0"}, "--hash-every needs a whole number, 1 or more (got \"0\")"},
      {{"--record", "-"}, "--record needs a file (a recording is not written to standard output)"},
  };
  for (const BadCase& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    try {
      // The result is dropped because only the exception matters. One of another type than
      // UsageError is not caught here and ends the test as a failure, while an accepted line is
      // noted and the loop goes on.
      parseRunOptions(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace heist::test
