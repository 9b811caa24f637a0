// The exit status of a host whose machine was stopped (its --until, or QUORVALE_UNTIL) while the
// program was still running, as timeout(1) reports a command it stopped.
#pragma once

const int StoppedStatus = 124;
