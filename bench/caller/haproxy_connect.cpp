// Through HAProxy: from a caller's connect() to the first picture (the title's first frame, its
// headline in it), over 200 callers one after another, each answering as SyncTERM does, through
// Debian's HAProxy with send-proxy-v2 to two `quorvale --serve --proxy-protocol`, and straight to
// the same service without the balancer beside it (build-release/bench/bench_haproxy_connect). The call's own waits for
// the terminal's answers come first in both. Target: through the balancer within 10 ms of straight
// at the median and at the 99th percentile.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/bench_target.h"
#include "bench/process_figures.h"
#include "haproxy_farm.h"
#include "loopback_port.h"
#include "telnet_test_client.h"

namespace {

const int DefaultCallers = 200;
const char CtermAnswer[] = "\x1b[=67;84;101;114;109;1;332c";
const char FirstPicture[] = "while lamers found their way to the internet,";

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[size_t(fraction * double(values.size() - 1))];
}

// Connect to the first picture, in ms, for each caller that saw it.
std::vector<double> Measure(int port, int callers) {
  std::vector<double> ms;
  for (int i = 0; i < callers; ++i) {
    auto started = BenchClock::now();
    TelnetTestClient caller = TelnetTestClient::Connect(port);
    if (!caller.AnswerUntil("syncterm", 80, 25, "\x1b[c", 10000)) continue;
    caller.Send(CtermAnswer);
    if (!caller.AnswerUntil("syncterm", 80, 25, FirstPicture, 10000)) continue;
    ms.push_back(SecondsBetween(started, BenchClock::now()) * 1000);
    caller.HangUp();
  }
  return ms;
}

}  // namespace

// bench_haproxy_connect [CALLERS]
int main(int argc, char** argv) {
  int callers = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultCallers;
  HaproxyFarm farm(QUORVALE, {"QUORVALE_TIME=21:00:00.00"});
  if (!farm.ok) {
    std::fprintf(stderr, "bench_haproxy_connect: %s\n", farm.why.c_str());
    return 1;
  }
  // The same service without the balancer and its header, beside it.
  int plainPort = FreePort();
  ChildProcess plain(QUORVALE, {"--serve", "127.0.0.1:" + std::to_string(plainPort), "--lines", "150", "--lines-per-address", "150"},
                     {"QUORVALE_TIME=21:00:00.00"});
  for (int tries = 0; tries < 500 && plain.Errors().find("taking calls") == std::string::npos; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::vector<double> through = Measure(farm.front, callers), straight = Measure(plainPort, callers);
  if (through.empty() || straight.empty()) {
    std::fprintf(stderr, "bench_haproxy_connect: no caller saw the first picture\n");
    return 1;
  }
  double medianThrough = Percentile(through, 0.5), p99Through = Percentile(through, 0.99);
  double medianStraight = Percentile(straight, 0.5), p99Straight = Percentile(straight, 0.99);
  std::printf("connect to the first picture, %zu callers through HAProxy (send-proxy-v2, two boxes): median %.1f ms, "
              "99th percentile %.1f ms\n", through.size(), medianThrough, p99Through);
  std::printf("  straight to a box, %zu callers: median %.1f ms, 99th percentile %.1f ms\n", straight.size(),
              medianStraight, p99Straight);
  bool met = medianThrough - medianStraight <= 10 && p99Through - p99Straight <= 10;
  std::printf("  the balancer adds %+.1f ms at the median, %+.1f ms at the 99th percentile%s\n",
              medianThrough - medianStraight, p99Through - p99Straight, AgainstTarget(met, "within 10 ms").c_str());
  return 0;
}
