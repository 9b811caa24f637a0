// Counts that repeat where CPU time does not, for the status cycle's span (bench/status_cycle_window.h)
// of a run in the terminal, of a telnet call and of a web call (build/bench/bench_call_counts):
//   - instructions, counted by callgrind;
//   - system calls by name, counted by strace -f -c.
// Each is the difference of two runs stopped at the span's two ends (QUORVALE_UNTIL), so what the
// start costs falls out. The run in the terminal is quorvale under a pseudo-terminal as
// bench_terminal_run runs it; the call is the service's process for one caller answering as SyncTERM
// (strace follows the service into it; callgrind names it in its log). Under callgrind the title is
// slower than real time, the status cycle is not: its waits and wakes are those of a live run.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/caller/syncterm_call.h"
#include "bench/status_cycle_window.h"
#include "pty_run.h"
#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "tests/support/read_file.h"
#include "websocket_test_client.h"
#include "tests/support/process_tree.h"

namespace {

struct Counts {
  bool ok = false;
  long long instructions = 0;
  std::map<std::string, long long> systemCalls;
};

enum class Tool { Callgrind, Strace };

std::vector<std::string> ToolArguments(Tool tool, const std::string& report) {
  if (tool == Tool::Callgrind)
    return {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", "--log-file=" + report};
  return {"strace", "-f", "-c", "-o", report};
}

// callgrind's count of the process that is not skipPid (0: of the only one).
long long CallgrindCount(const std::string& log, pid_t skipPid) {
  static const std::regex collected("==(\\d+)== Collected : (\\d+)");
  long long count = -1;
  for (auto match = std::sregex_iterator(log.begin(), log.end(), collected); match != std::sregex_iterator(); ++match)
    if (std::stol((*match)[1]) != skipPid) count = std::stoll((*match)[2]);
  return count;
}

// strace -c's table: calls by name.
std::map<std::string, long long> StraceCalls(const std::string& table) {
  std::map<std::string, long long> calls;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    if (words.size() < 5 || words.back() == "total" || words[0].find_first_not_of("0123456789.") != std::string::npos)
      continue;
    calls[words.back()] = std::stoll(words[3]);
  }
  return calls;
}

Counts Read(Tool tool, const std::string& report, pid_t skipPid) {
  Counts counts;
  std::string text = ReadFile(report);
  std::remove(report.c_str());
  if (tool == Tool::Callgrind) {
    counts.instructions = CallgrindCount(text, skipPid);
    counts.ok = counts.instructions >= 0;
  } else {
    counts.systemCalls = StraceCalls(text);
    counts.ok = !counts.systemCalls.empty();
  }
  return counts;
}

std::vector<std::string> Environment(double untilS) {
  char until[32];
  std::snprintf(until, sizeof until, "QUORVALE_UNTIL=%.3fs", untilS);
  return {std::string("QUORVALE_TIME=") + StatusCycleTimeOfDay, until};
}

Counts TerminalRun(Tool tool, double untilS, const std::string& report) {
  PtyRunOptions options;
  std::vector<std::string> arguments = ToolArguments(tool, report);
  options.arguments.assign(arguments.begin(), arguments.end());
  options.arguments.push_back(QUORVALE);
  options.environment = Environment(untilS);
  PtyRun run("/usr/bin/env", options);
  if (!run.WaitForExit(300000)) return {};
  return Read(tool, report, 0);
}

// The service's own process: under strace, strace's child.
pid_t ServicePid(const ChildProcess& process, Tool tool) {
  if (tool == Tool::Callgrind) return process.Pid();
  for (int tries = 0; tries < 500; ++tries) {
    std::vector<pid_t> children = ChildrenOf(process.Pid());
    if (!children.empty()) return children[0];
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

// The service's process for one caller: by telnet (answering as SyncTERM) or by a web page's
// WebSocket that answers nothing, as bench_web_call's web callers.
Counts CallBy(bool web, Tool tool, double untilS, const std::string& report) {
  int port = FreePort();
  std::vector<std::string> arguments = ToolArguments(tool, report);
  arguments.insert(arguments.end(), {QUORVALE, "--serve", "127.0.0.1:" + std::to_string(port)});
  ChildProcess service("/usr/bin/env", arguments, Environment(untilS), PipesInOurSession);
  for (int tries = 0; tries < 3000 && service.Errors().find("taking calls") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pid_t servicePid = ServicePid(service, tool);
  if (servicePid <= 0) {  // never kill(-1, …): that would be every process there is
    std::fprintf(stderr, "call_counts: the service under %s did not start\n", ToolArguments(tool, report)[0].c_str());
    return {};
  }
  if (web) {
    WebSocketTestClient caller = WebSocketTestClient::Connect(port, "");
    if (!caller.ReadUntil("", 300000)) {
      std::fprintf(stderr, "call_counts: the web call under %s did not run to its end\n", ToolArguments(tool, report)[0].c_str());
      return {};
    }
  } else {
    TelnetTestClient caller = TelnetTestClient::Connect(port);
    if (!CallAsSyncterm(caller) || !caller.ReadToEnd(300000)) {
      std::fprintf(stderr, "call_counts: the call under %s did not run to its end\n", ToolArguments(tool, report)[0].c_str());
      return {};
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the call's process gone, its count written
  kill(servicePid, SIGTERM);
  if (!service.WaitForExit(60000)) {
    std::fprintf(stderr, "call_counts: the service under %s did not end\n", ToolArguments(tool, report)[0].c_str());
    return {};
  }
  return Read(tool, report, servicePid);
}

std::string CallsText(const std::map<std::string, long long>& calls) {
  long long total = 0;
  std::string named;
  for (const auto& [name, count] : calls) {
    if (count == 0) continue;
    total += count;
    named += (named.empty() ? "" : ", ") + name + " " + std::to_string(count);
  }
  return std::to_string(total) + " (" + named + ")";
}

// What a span of the status cycle holds: the later run's counts less the earlier's.
Counts Span(const Counts& from, const Counts& to) {
  Counts span;
  span.ok = from.ok && to.ok;
  span.instructions = to.instructions - from.instructions;
  for (const auto& [name, count] : to.systemCalls) span.systemCalls[name] = count;
  for (const auto& [name, count] : from.systemCalls) span.systemCalls[name] -= count;
  return span;
}

bool ToolFound(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null").c_str()) == 0; }

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  double revealEnd = RevealEndSeconds();
  double from = revealEnd + StatusCycleFromS, to = revealEnd + StatusCycleToS;
  std::printf("the status cycle from %.2f s to %.2f s of the machine's time (%.0f s to %.0f s after the reveal):\n", from,
              to, StatusCycleFromS, StatusCycleToS);
  struct Kind {
    const char* name;
    std::function<Counts(Tool, double, const std::string&)> run;
  };
  auto telnetCall = [](Tool tool, double untilS, const std::string& report) { return CallBy(false, tool, untilS, report); };
  auto webCall = [](Tool tool, double untilS, const std::string& report) { return CallBy(true, tool, untilS, report); };
  const Kind kinds[] = {{"a run in the terminal", TerminalRun},
                        {"a call on loopback telnet", telnetCall},
                        {"a web call (WebSocket) on loopback", webCall}};
  const int kindCount = int(std::size(kinds));
  for (Tool tool : {Tool::Callgrind, Tool::Strace}) {
    const char* toolName = tool == Tool::Callgrind ? "valgrind" : "strace";
    if (!ToolFound(toolName)) {
      std::printf("  (%s is missing: its counts are left out)\n", toolName);
      continue;
    }
    // The runs at once: the two ends of the span for each kind.
    Counts counts[3][2];
    std::vector<std::thread> runs;
    for (int kind = 0; kind < kindCount; ++kind)
      for (int end = 0; end < 2; ++end)
        runs.emplace_back([&, kind, end] {
          std::string report = std::string(QUORVALE_BENCH_FOLDER) + "/call_counts." + toolName + "." +
                               std::to_string(kind) + std::to_string(end);
          counts[kind][end] = kinds[kind].run(tool, end ? to : from, report);
        });
    for (std::thread& run : runs) run.join();
    for (int kind = 0; kind < kindCount; ++kind) {
      Counts span = Span(counts[kind][0], counts[kind][1]);
      if (!span.ok) std::printf("  %s: no %s counts (the runs failed)\n", kinds[kind].name, toolName);
      else if (tool == Tool::Callgrind) std::printf("  %s: %lld instructions\n", kinds[kind].name, span.instructions);
      else std::printf("  %s: system calls %s\n", kinds[kind].name, CallsText(span.systemCalls).c_str());
    }
  }
  return 0;
}
