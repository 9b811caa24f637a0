// The exit statuses of the hosts (quorvale, its calls, quorvale-capture) beside the program's own
// exit code, which a run that the program ended passes on as it is.
#pragma once

// Could not start: no terminal on standard output, no window to be had, a window that did not come
// up, a service that cannot listen; with one line on standard error saying why.
const int FailureStatus = 1;
// A wrong option or testing aid, or a drop file that cannot be used (missing, short, another comm
// type, no socket); with one line on standard error saying why.
const int UsageStatus = 2;
const int DropFileFailureStatus = UsageStatus;
// The capture tool: a wrong option, an output it could not write, a recording that failed; each
// said on standard error.
const int CaptureFailedStatus = 2;

// The machine stopped (--until, or QUORVALE_UNTIL) while the program was still running, as
// timeout(1) reports a command it stopped.
const int StoppedStatus = 124;

// The window closed during the run: the person's own way out, not a failure.
const int ClosedStatus = 0;

// A call whose caller hung up, as a shell reports SIGHUP; the service logs it as "hung up".
const int HungUpStatus = 129;
// A call the caller broke off with a second Ctrl-C, as a shell reports SIGINT (the terminal's second
// Ctrl-C); logged as such.
const int BrokenOffStatus = 130;
// A call whose web page's WebSocket upgrade was refused (answered with 400); logged as such.
const int WebSocketRefusedStatus = 3;
// A call asked to stop (SIGTERM), as a shell reports that signal.
const int StopAskedStatus = 143;
// A call whose caller took nothing of what waited for a minute and was hung up on, as a shell
// reports SIGPIPE; logged as such.
const int StalledStatus = 141;
// A door on standard input and output started with one of them closed; one line says so.
const int NoLineStatus = UsageStatus;
