// SSH callers for real: an OpenSSH server of the test's own on loopback (its own host key,
// configuration and authorized key, made here; never the machine's service), with
// `ForceCommand quorvale --door` as doc/sysops.md shows it, called by OpenSSH's client. With a pty
// (ssh -tt) and without one (ssh -T) the caller sees the capture tool's title page (read back through
// libvterm); a killed client ends quorvale within a second, and nothing of the call is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "caller_terminal_model.h"
#include "missing_tool.h"
#include "loopback_port.h"
#include "tests/support/child_process.h"
#include "tests/support/wait_for.h"
#include "tests/support/process_tree.h"
#include "tests/support/temporary_path.h"

namespace {

const char Sshd[] = "/usr/sbin/sshd";
const char Ssh[] = "/usr/bin/ssh";
const char SshKeygen[] = "/usr/bin/ssh-keygen";

std::string CommandOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::string command;
  std::getline(file, command, '\0');
  return command;
}

std::vector<pid_t> QuorvalesBelow(pid_t pid) {
  std::vector<pid_t> found;
  for (pid_t process : DescendantsOf(pid))
    if (CommandOf(process) == QUORVALE) found.push_back(process);
  return found;
}

// An sshd of the test's own, on a free port of 127.0.0.1, that lets the test's user in with a key of
// its own and runs forced for every session.
class OwnSshd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {Sshd, Ssh, SshKeygen})
      if (access(program, X_OK) != 0) SKIP_FOR_MISSING_TOOL() << "no " << program << " (Debian's openssh-server, openssh-client)";
    std::string folder = TemporaryPath("quorvale_sshd_XXXXXX");
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    dir_ = folder;
    for (const char* key : {"host_key", "client_key"}) {
      std::string command = std::string(SshKeygen) + " -q -t ed25519 -N '' -f " + dir_ + "/" + key;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    ASSERT_EQ(std::system(("cp " + dir_ + "/client_key.pub " + dir_ + "/authorized_keys").c_str()), 0);
    // sshd as root separates its privileges into /run/sshd, which the package's own service makes
    // at boot; the test's sshd needs it too.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    port_ = FreePort();
    user_ = getpwuid(geteuid())->pw_name;
  }

  void TearDown() override {
    sshd_.reset();
    if (!dir_.empty()) std::system(("rm -rf " + dir_).c_str());
  }

  void StartSshd(const std::string& forced) {
    std::ofstream config(dir_ + "/sshd_config");
    config << "ListenAddress 127.0.0.1:" << port_ << "\n"
           << "HostKey " << dir_ << "/host_key\n"
           << "PidFile none\n"
           << "AuthorizedKeysFile " << dir_ << "/authorized_keys\n"
           << "AuthenticationMethods publickey\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
           << "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\nAllowUsers " << user_ << "\n"
           << "PermitTTY yes\nX11Forwarding no\nAllowTcpForwarding no\nPrintMotd no\nLogLevel ERROR\n"
           << "ForceCommand " << forced << "\n";
    config.close();
    sshd_ = std::make_unique<ChildProcess>(Sshd, std::vector<std::string>{"-D", "-e", "-f", dir_ + "/sshd_config"},
                                           std::vector<std::string>{});
    ASSERT_TRUE(WaitFor([&] { return Listening(port_) || sshd_->WaitForExit(0); }, 10000)) << sshd_->Errors();
    ASSERT_TRUE(Listening(port_)) << sshd_->Errors();
  }

  std::unique_ptr<ChildProcess> Call(const char* ttyOption) {
    return std::make_unique<ChildProcess>(
        Ssh,
        std::vector<std::string>{ttyOption, "-p", std::to_string(port_), "-i", dir_ + "/client_key", "-o", "BatchMode=yes",
                                 "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                                 user_ + "@127.0.0.1"},
        std::vector<std::string>{}, ChildSetup{.pipes = true});
  }

  std::string dir_, user_;
  int port_ = 0;
  std::unique_ptr<ChildProcess> sshd_;
};

std::string CaptureText(const std::string& moment) {
  return OutputOf(std::string(CAPTURE_TOOL) + " --time 21:00:00.00 --text " + moment + "=-");
}

TEST_F(OwnSshd, ACallerWithAndWithoutAPtySeesTheTitle) {
  StartSshd("exec env QUORVALE_TIME=21:00:00.00 QUORVALE_UNTIL=4500ms " + std::string(QUORVALE) + " --door");
  Page expected = ParsePage(CaptureText("4.5s"));
  expected.header.clear();
  for (const char* tty : {"-tt", "-T"}) {
    SCOPED_TRACE(tty);
    std::unique_ptr<ChildProcess> caller = Call(tty);
    caller->ReadUntil("", 40000);
    int status = caller->WaitForExit(10000) ? caller->WaitStatus() : -1;
    ASSERT_TRUE(WIFEXITED(status)) << caller->Errors();
    EXPECT_EQ(WEXITSTATUS(status), 124) << "quorvale's status at QUORVALE_UNTIL, through ssh: " << caller->Errors();
    std::string sent = caller->Output();
    CallerTerminalModel terminal(80, 25, CallerTerminalModel::Bytes::Cp437);
    terminal.Write(sent.substr(0, sent.rfind("\x1b[0m")));
    EXPECT_EQ(CellDifferences(expected, terminal.Shown(25)), "");
  }
}

TEST_F(OwnSshd, AKilledClientEndsTheDoorWithinASecond) {
  StartSshd("exec env QUORVALE_TIME=21:00:00.00 " + std::string(QUORVALE) + " --door");
  for (const char* tty : {"-tt", "-T"}) {
    SCOPED_TRACE(tty);
    std::unique_ptr<ChildProcess> caller = Call(tty);
    ASSERT_TRUE(caller->ReadUntil("( quorvale )", 30000)) << caller->Errors();
    std::vector<pid_t> doors = QuorvalesBelow(sshd_->Pid());
    ASSERT_EQ(doors.size(), 1u);
    std::vector<pid_t> session = DescendantsOf(sshd_->Pid());
    kill(caller->Pid(), SIGKILL);
    caller->WaitForExit(5000);
    auto killed = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return kill(doors[0], 0) != 0 || CommandOf(doors[0]) != QUORVALE; }, 5000));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    EXPECT_LT(seconds, 1.0) << "quorvale ended " << seconds << " s after the client was killed";
    EXPECT_TRUE(WaitFor([&] { return DescendantsOf(sshd_->Pid()).empty(); }, 5000))
        << DescendantsOf(sshd_->Pid()).size() << " processes of the session left";
  }
}

}  // namespace
