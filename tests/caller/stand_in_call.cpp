#include "stand_in_call.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

const int FactsWaitMs = 1000;

void SendFacts(CallerLine& line) {
  line.AwaitFacts(FactsWaitMs);
  CallerLine::Terminal facts = line.TerminalFacts();
  line.Send("terminal type=" + Escaped(facts.type) + " columns=" + std::to_string(facts.columns) +
            " rows=" + std::to_string(facts.rows) + "\r\n");
}

// How many of this process's descriptors are sockets, and how many signalfds.
std::string DescriptorsLine() {
  int sockets = 0, signalFds = 0;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(folder)) {
      char target[256] = {};
      std::string path = std::string("/proc/self/fd/") + entry->d_name;
      if (readlink(path.c_str(), target, sizeof target - 1) <= 0) continue;
      std::string name = target;
      sockets += name.rfind("socket:", 0) == 0;
      signalFds += name == "anon_inode:[signalfd]";
    }
    closedir(folder);
  }
  return "descriptors sockets=" + std::to_string(sockets) + " signalfds=" + std::to_string(signalFds) + "\r\n";
}

// Until the caller types, hangs up or the call is asked to stop, or (when something is pending or
// the call has more to send) the line takes more.
void WaitOnLine(CallerLine& line, bool moreToSend = false) {
  bool sending = moreToSend || line.Pending() > 0;
  pollfd watched[2] = {{line.WakeFd(), POLLIN, 0}, {line.SendFd(), short(sending ? POLLOUT : 0), 0}};
  poll(watched, 2, -1);
  line.Flush();
}

}  // namespace

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (unsigned char byte : bytes) {
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= ' ' && byte < 127) {
      text += char(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    }
  }
  return text;
}

int EchoingCall(CallerLine& line) {
  SendFacts(line);
  line.Send(DescriptorsLine());
  for (;;) {
    if (line.StopAsked()) {
      line.Send("goodbye\r\n");
      return 0;
    }
    std::string typed = line.ReadTyped();
    if (!typed.empty()) line.Send("typed " + Escaped(typed) + "\r\n");
    if (line.HungUp()) return 0;
    WaitOnLine(line);
  }
}

int FloodingCall(CallerLine& line) {
  SendFacts(line);
  const std::string block(4096, '#');
  while (!line.HungUp() && !line.StopAsked()) {
    line.ReadTyped();
    if (line.Pending() == 0) line.Send(block);
    WaitOnLine(line, true);
  }
  return 0;
}
