// The hosts' command lines: an option table read and listed (host/text/option_table.h), the one
// quoting of what messages echo (host/text/message_text.h), and both programs' messages for
// arguments that hold control bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/text/message_text.h"
#include "host/text/option_table.h"
#include "tests/support/child_process.h"

namespace {

// Each row pairs raw bytes with the exact text expected back. Bytes that form a printable
// character, ASCII or well-formed UTF-8, come back unchanged; a control or malformed sequence
// comes back as one \xNN for each of its bytes, so the overlong three-byte ESC gives three
// escapes.
TEST(MessageText, ControlBytesAreEscapedAndWholeCharactersStay) {
  struct QuoteCase {
    const char* name;
    // These are std::string because one row contains a NUL: its explicit length of 6 keeps the
    // final \x00, which a plain literal conversion would drop.
    std::string text, quoted;
  };
  // Some literals are split after a hex escape because \x swallows every hex digit that follows:
  // "\x9b2J" would read 9b2 as one number, while "\x9b" "2J" ends the escape at 9b.
  const QuoteCase cases[] = {
      {"printable ASCII", "vga 4s=a.png", "vga 4s=a.png"},
      {"ESC and its sequence", "x\x1b[31my", "x\\x1b[31my"},
      {"a newline and a carriage return", "two\nlines\r", "two\\x0alines\\x0d"},
      {"other control bytes and DEL", std::string("a\x01" "b\x7f" "c\x00", 6), "a\\x01b\\x7fc\\x00"},
      {"the backslash, so that an escape cannot be faked", "\\x1b", "\\\\x1b"},
      {"UTF-8 stays", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"a C1 control as UTF-8 is a control still (CSI)", "\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"a C1 control as one byte", "\x9b" "2J", "\\x9b2J"},
      {"an overlong ESC", "\xe0\x80\x9b", "\\xe0\\x80\\x9b"},
      {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"UTF-8 cut short, at the end and before ASCII", "\xc3" "a\xe2\x82", "\\xc3a\\xe2\\x82"},
  };
  for (const QuoteCase& c : cases) EXPECT_EQ(QuotedForMessage(c.text), c.quoted) << c.name;
}

// A small program's options, to read and to list.
struct Settings {
  bool loud = false;
  std::string colour;
  std::vector<std::string> order;  // what was applied, in turn
};

using Given = const GivenOption&;

// The order of the rows matters: the listing and the names are expected in this order.
const OptionRow<Settings> Rows[] = {
    {.name = "--loud",
     .help = "louder",
     .apply = [](Settings& s, Given given, std::string&) {
       s.loud = true;
       // The name is recorded as it was typed, so -l shows up in the order as -l, not as --loud.
       s.order.push_back(given.name);
       return true;
     },
     .alias = "-l"},
    {.name = "--colour",
     .value = "C",
     .help = "the colour: red or blue;\nred by default",
     .apply = [](Settings& s, Given given, std::string& error) {
       // The value is checked before anything is stored, so a refused colour leaves the settings
       // as they were.
       if (given.value != "red" && given.value != "blue") {
         error = WrongValue(given, "expected red or blue");
         return false;
       }
       s.colour = given.value;
       // Both spellings are recorded alike: "--colour red" and "--colour=red" each give
       // "--colour=red".
       s.order.push_back(given.name + "=" + given.value);
       return true;
     },
     .valueHint = "red or blue"},
    {.name = "--a-rather-long-name",
     .value = "VALUE",
     .help = "past the column",
     .apply = [](Settings&, Given, std::string&) { return true; },
     .list = 1},
    {.name = "-q",  // taken, not listed
     .apply = [](Settings& s, Given given, std::string&) {
       s.order.push_back(given.name);
       return true;
     }},
};
const std::span<const OptionRow<Settings>> Table(Rows);

TEST(OptionTable, ReadsTheArgumentsInOrderAndSaysWhatIsWrong) {
  struct ReadCase {
    std::vector<std::string> arguments;
    std::vector<std::string> applied, others;
    const char* error;  // empty: read
  };
  // An option that takes no value but is given one, --loud=yes, is not an error here: it goes to
  // the others with x and the lone dash, in the order given.
  const ReadCase cases[] = {
      {{"--colour", "red", "-l", "--colour=blue", "-q"}, {"--colour=red", "-l", "--colour=blue", "-q"}, {}, ""},
      {{"x", "--loud=yes", "--loud", "-"}, {"--loud"}, {"x", "--loud=yes", "-"}, ""},
      {{"--colour", "green"}, {}, {}, "--colour 'green': expected red or blue"},
      {{"--colour", "gr\x1b[2Jeen"}, {}, {}, "--colour 'gr\\x1b[2Jeen': expected red or blue"},
      {{"--loud", "--colour"}, {}, {}, "--colour needs a value: red or blue"},
      // Nothing is applied when a value is missing, however far on.
      {{"--colour", "green", "--colour"}, {}, {}, "--colour needs a value: red or blue"},
  };
  for (const ReadCase& c : cases) {
    std::string name;
    for (const std::string& argument : c.arguments) name += argument + " ";
    Settings settings;
    std::vector<std::string> others;
    std::string error;
    bool read = ReadOptions(c.arguments, Table, settings, others, error);
    EXPECT_EQ(read, std::string(c.error).empty()) << name;
    EXPECT_EQ(error, c.error) << name;
    // After a refusal only the message is compared. For --colour green --colour it is the missing
    // value that must be reported, not green, which shows that missing values are found before any
    // value is applied.
    if (!read) continue;
    EXPECT_EQ(settings.order, c.applied) << name;
    EXPECT_EQ(others, c.others) << name;
  }

  // Where every argument must be an option, the first that is none is refused before any value is
  // looked at, and quoted.
  Settings settings;
  std::string error;
  // Green is a wrong value and comes first, yet the message must name --l\x1b; --also is unknown
  // too, but only the first is reported.
  EXPECT_FALSE(ReadOnlyOptions({"--colour", "green", "--l\x1b", "--also"}, Table, settings, error));
  EXPECT_EQ(error, "unknown option '--l\\x1b'");
  EXPECT_TRUE(settings.order.empty());
  // The settings are used again, which works because the check above found their order empty.
  EXPECT_TRUE(ReadOnlyOptions({"--loud", "--colour", "blue"}, Table, settings, error)) << error;
  EXPECT_EQ(settings.order, (std::vector<std::string>{"--loud", "--colour=blue"}));
}

TEST(OptionTable, ListsEachOptionAtTheColumn) {
  // The name part of --loud is 2 + 6 + 8 = 16 characters, which reaches column 16, so two spaces
  // follow and the help starts at 18. That of --colour C is 12, so four spaces pad it, and its
  // second help line is indented by 16.
  EXPECT_EQ(OptionList(Table, 0, 16),
            "  --loud (or -l)  louder\n"
            "  --colour C    the colour: red or blue;\n"
            "                red by default\n")
      << "two spaces at least after a name that reaches the column; a row without help is not listed";
  EXPECT_EQ(OptionList(Table, 1, 16), "  --a-rather-long-name VALUE  past the column\n");
  // The names cover both lists and the row without help, each alias straight after its name.
  EXPECT_EQ(OptionNames(Table), (std::vector<std::string>{"--loud", "-l", "--colour", "--a-rather-long-name", "-q"}));
}

// What each program says about arguments that hold control bytes: one line, with the bytes
// escaped, and UTF-8 as itself.
TEST(ProgramMessages, BothProgramsQuoteTheArgumentsTheyEcho) {
  struct Value {
    const char* name;
    std::string given, quoted;
  };
  // No value here holds a NUL, since a program argument ends at its first one.
  const Value values[] = {
      {"ESC", "x\x1b[31my", "x\\x1b[31my"},
      {"a newline", "two\nlines", "two\\x0alines"},
      {"a control byte", "a\x01z", "a\\x01z"},
      {"UTF-8", "caf\xc3\xa9", "caf\xc3\xa9"},
  };
  struct MessageCase {
    const char* program;
    std::vector<std::string> arguments;  // the value goes in for {} in the last
    std::string said;                    // the line on standard error, the value quoted for {}
  };
  const MessageCase cases[] = {
      {QUORVALE, {"--adapter", "{}"}, "quorvale: --adapter '{}': expected vga, ega, cga or mda\n"},
      {QUORVALE, {"--help", "-{}"}, "quorvale: '-{}' is not an option of quorvale (see --help); ignored\n"},
      {QUORVALE, {"--door32", "/nonexistent/{}"},
       "quorvale: cannot read the drop file /nonexistent/{}: No such file or directory\n"},
      {QUORVALE, {"--serve", "{}:23"},
       "quorvale: --serve: '{}' is no numeric IPv4 address: give [ADDR:]PORT, such as 2323, 0.0.0.0:2323 or "
       "[::1]:2323, or systemd\n"},
      {CAPTURE_TOOL, {"--adapter", "{}"}, "quorvale-capture: --adapter '{}': expected vga, ega, cga or mda\n"},
      {CAPTURE_TOOL, {"--{}"}, "quorvale-capture: unknown option '--{}'\n"},
      {CAPTURE_TOOL, {"--text", "exit=/nonexistent/{}"},
       "quorvale-capture: cannot write /nonexistent/{}: No such file or directory\n"},
  };
  // Only the first {} is replaced, and a text without one makes replace throw, so each case needs
  // it both in its last argument and in its message. The text is taken by value, which leaves the
  // case's own template intact for the next value.
  auto with = [](std::string text, const std::string& value) { return text.replace(text.find("{}"), 2, value); };
  for (const MessageCase& c : cases)
    for (const Value& value : values) {
      std::vector<std::string> arguments = c.arguments;
      arguments.back() = with(arguments.back(), value.given);
      // The label uses the value's name and the unfilled argument, so a failure prints no raw
      // control bytes.
      std::string name = std::string(c.program) + " " + c.arguments.front() + ", " + value.name;
      ChildProcess run(c.program, arguments, {"-DISPLAY", "-WAYLAND_DISPLAY"});
      // A child that does not end in time stops the whole test, since its output could not be
      // judged.
      ASSERT_TRUE(run.WaitForExit(10000)) << name;
      // The entire error output is compared, so an extra line fails as well as a wrong one.
      EXPECT_EQ(run.Errors(), with(c.said, value.quoted)) << name;
    }
}

}  // namespace
