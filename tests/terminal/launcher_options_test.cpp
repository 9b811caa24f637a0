// The launcher's command line and the testing aids of its environment.
#include "host/launcher/launcher_options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/support/usage_text.h"

namespace {

TEST(LauncherOptions, ItsOwnOptionsAndNothingElse) {
  struct OptionCase {
    std::vector<std::string> arguments;
    bool ok;
    Adapter adapter;
    bool mute, help, version;
  };
  const OptionCase cases[] = {
      {{}, true, Adapter::Vga, false, false, false},
      {{"--mute"}, true, Adapter::Vga, true, false, false},
      {{"--adapter", "ega"}, true, Adapter::Ega, false, false, false},
      {{"--adapter=mda", "--mute"}, true, Adapter::Mda, true, false, false},
      {{"--adapter", "cga"}, true, Adapter::Cga, false, false, false},
      {{"--help"}, true, Adapter::Vga, false, true, false},
      {{"--version"}, true, Adapter::Vga, false, false, true},
      {{"x", "-q", "--colour", "/i"}, true, Adapter::Vga, false, false, false},  // the advertisement's: ignored
      {{"--adapter", "hercules"}, false, Adapter::Vga, false, false, false},
      {{"--adapter"}, false, Adapter::Vga, false, false, false},
  };
  for (const OptionCase& c : cases) {
    std::string name;
    for (const std::string& a : c.arguments) name += a + " ";
    std::string error;
    auto options = ParseLauncherOptions(c.arguments, error);
    ASSERT_EQ(options.has_value(), c.ok) << name;
    if (!c.ok) {
      EXPECT_NE(error.find("--adapter"), std::string::npos) << name << ": " << error;
      continue;
    }
    EXPECT_EQ(options->live.run.adapter, c.adapter) << name;
    EXPECT_EQ(options->live.mute, c.mute) << name;
    EXPECT_EQ(options->help, c.help) << name;
    EXPECT_EQ(options->version, c.version) << name;
  }
  // What looks like an option and is none of ours is named on standard error, and still ignored.
  std::string error;
  auto ignored = ParseLauncherOptions({"x", "-q", "--colour", "/i", "-", "--mute=yes", "--mute"}, error);
  ASSERT_TRUE(ignored) << error;
  EXPECT_EQ(ignored->unknownOptions, (std::vector<std::string>{"-q", "--colour", "--mute=yes"}));
  EXPECT_TRUE(ignored->live.mute);
}

// The synopsis names every option the parser takes by its long name, and the lists each of them;
// -h is taken as other programs take it, and not listed.
TEST(LauncherOptions, TheUsageNamesEveryOptionThereIs) {
  std::string usage = LauncherUsage();
  std::vector<std::string> parsed = LauncherOptionNames();
  std::set<std::string> longNames(parsed.begin(), parsed.end());
  longNames.erase("-h");
  EXPECT_EQ(OptionsNamedIn(SynopsisOf(usage)), longNames) << SynopsisOf(usage);
  std::set<std::string> listed;
  std::istringstream lines(usage.substr(SynopsisOf(usage).size()));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  --", 0) == 0) listed.insert(line.substr(2, line.find(' ', 2) - 2));
  EXPECT_EQ(listed, longNames);
}

TEST(LauncherOptions, GraphicsChoosesThePictureOrTheText) {
  struct GraphicsCase {
    std::vector<std::string> arguments;
    bool ok;
    GraphicsChoice graphics;
  };
  const GraphicsCase cases[] = {
      {{}, true, GraphicsChoice::Auto},
      {{"--graphics", "kitty"}, true, GraphicsChoice::Kitty},
      {{"--graphics=sixel"}, true, GraphicsChoice::Sixel},
      {{"--graphics", "text", "--graphics", "auto"}, true, GraphicsChoice::Auto},
      {{"--graphics", "text"}, true, GraphicsChoice::Text},
      {{"--graphics", "iterm"}, false, GraphicsChoice::Auto},
      {{"--graphics"}, false, GraphicsChoice::Auto},
  };
  for (const GraphicsCase& c : cases) {
    std::string name = c.arguments.empty() ? "none" : c.arguments.back();
    std::string error;
    auto options = ParseLauncherOptions(c.arguments, error);
    ASSERT_EQ(options.has_value(), c.ok) << name;
    if (!c.ok) {
      EXPECT_NE(error.find("auto, kitty, sixel or text"), std::string::npos) << name << ": " << error;
      continue;
    }
    EXPECT_EQ(options->graphics, c.graphics) << name;
  }
}

TEST(LauncherOptions, TestingAidsFromTheEnvironment) {
  RunSetup options;
  std::string error;
  ASSERT_TRUE(ApplyTestingAids("21:30:05.50", "5s x 1s esc", "7.5s", options, error)) << error;
  EXPECT_EQ(options.startCentiseconds, uint32_t((21 * 3600 + 30 * 60 + 5) * 100 + 50));
  ASSERT_EQ(options.keys.size(), 2u);
  EXPECT_EQ(options.keys[0].atUs, 5000000u);
  EXPECT_EQ(options.keys[0].key.biosCode, 0x2D78);
  EXPECT_EQ(options.keys[1].atUs, 6000000u);
  EXPECT_EQ(options.untilUs, 7500000u);

  RunSetup untouched;
  EXPECT_TRUE(ApplyTestingAids(nullptr, nullptr, nullptr, untouched, error));
  EXPECT_FALSE(untouched.startCentiseconds);
  EXPECT_FALSE(untouched.untilUs);

  const char* badTimes[] = {"24:00:00.00", "12:00", "12:00:00.0", "12:60:00.00", "noon",
                            "21:30:+5.01", " 1:02:03.04", "-0:00:00.00", " 1: 2: 3. 4"};  // no signs, no spaces
  for (const char* time : badTimes) {
    EXPECT_FALSE(ApplyTestingAids(time, nullptr, nullptr, options, error)) << time;
    EXPECT_NE(error.find("QUORVALE_TIME"), std::string::npos) << error;
  }
  EXPECT_FALSE(ApplyTestingAids(nullptr, "5s nosuchkey", nullptr, options, error));
  EXPECT_NE(error.find("QUORVALE_KEYS"), std::string::npos) << error;
  EXPECT_FALSE(ApplyTestingAids(nullptr, nullptr, "soon", options, error));
  EXPECT_NE(error.find("QUORVALE_UNTIL"), std::string::npos) << error;
}

// What the environment or the command line gave is quoted in the message with its control bytes
// escaped: a value cannot write escape sequences to the terminal the message is read on.
TEST(LauncherOptions, MessagesQuoteWhatTheyWereGivenWithControlBytesEscaped) {
  struct MessageCase {
    const char* name;
    const char *time, *keys, *until;
    std::vector<std::string> arguments;
    const char* quoted;
  };
  const MessageCase cases[] = {
      {"a key script's item", nullptr, "5s \x1b]2;owned\x07 x", nullptr, {}, "'\\x1b]2;owned\\x07'"},
      {"a key script's item beyond ASCII and with a backslash", nullptr, "\x9b" "1m\\", nullptr, {}, "'\\x9b1m\\\\'"},
      {"QUORVALE_TIME", "\x1b[2J", nullptr, nullptr, {}, "'\\x1b[2J'"},
      {"QUORVALE_UNTIL", nullptr, nullptr, "4s\r\n", {}, "'4s\\x0d\\x0a'"},
      {"--adapter", nullptr, nullptr, nullptr, {"--adapter", "\x1b[31mvga"}, "'\\x1b[31mvga'"},
      {"--serve's address", nullptr, nullptr, nullptr, {"--serve", "a\x1b[31m\nfake:31043"}, "'a\\x1b[31m\\x0afake'"},
      {"--serve's port", nullptr, nullptr, nullptr, {"--serve", "127.0.0.1:\x1b[2J"}, "'\\x1b[2J' is no port"},
      {"--serve's IPv6 address", nullptr, nullptr, nullptr, {"--serve", "::\x07:23"}, "[::\\x07]:23"},
      {"--lines", nullptr, nullptr, nullptr, {"--lines", "3\r"}, "'3\\x0d'"},
  };
  for (const MessageCase& c : cases) {
    std::string error;
    if (c.arguments.empty()) {
      RunSetup run;
      EXPECT_FALSE(ApplyTestingAids(c.time, c.keys, c.until, run, error)) << c.name;
    } else {
      EXPECT_FALSE(ParseLauncherOptions(c.arguments, error)) << c.name;
    }
    EXPECT_NE(error.find(c.quoted), std::string::npos) << c.name << ": " << error;
    for (char byte : error) EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << c.name << ": " << int(byte);
  }
}

TEST(LauncherOptions, KeyScriptTimeNeverWrapsRound) {
  // The longest wait written, 999999999s, as often as 64 bits of microseconds hold it, and once more.
  const size_t fits = UINT64_MAX / 999999999000000u;
  for (size_t waits : {fits, fits + 1}) {
    std::string script;
    for (size_t i = 0; i < waits; ++i) script += "999999999s ";
    script += "x";
    RunSetup options;
    std::string error;
    bool ok = ApplyTestingAids(nullptr, script.c_str(), nullptr, options, error);
    if (waits == fits) {
      ASSERT_TRUE(ok) << error;
      ASSERT_EQ(options.keys.size(), 1u);
      EXPECT_EQ(options.keys[0].atUs, fits * 999999999000000u);
    } else {
      EXPECT_FALSE(ok) << "the key would come at " << options.keys.at(0).atUs;
      EXPECT_NE(error.find("QUORVALE_KEYS: '999999999s'"), std::string::npos) << error;
    }
  }
}

}  // namespace
