// A call that a board runs as a door: `quorvale --door [--drop FILE]` (the caller's line on standard
// input and output, what a DOOR.SYS or DORINFOn.DEF tells of the caller) and `quorvale --door32
// FILE` (the line DOOR32.SYS names, and what it tells). SIGTERM asks the call to end cleanly
// (CallerLine::StopAsked). A call with a drop file ends with one line on standard error for the
// board's log: when, the node, the file's kind, how the call ended and how long it was; where
// standard error is the caller's line itself (a pty that is also standard output), nothing.
#pragma once

#include <functional>
#include <string>

#include "host/caller/caller_line.h"
#include "host/caller/drop_facts.h"
#include "host/files/standard_descriptors.h"
#include "host/run/exit_statuses.h"

struct DoorCall {
  enum class Line { Stdio, Door32 } line = Line::Stdio;
  std::string dropFile;  // Stdio: a DOOR.SYS or DORINFOn.DEF, or empty; Door32: the DOOR32.SYS
};

// What serves one door call: the caller's line and what the drop file told (defaults without one).
using ServeDoorCall = std::function<int(CallerLine& line, const DropFacts& facts)>;

// The call's exit status, or DropFileFailureStatus with one line on standard error saying why, or
// NoLineStatus with one line when the line is standard input and output (a door on them, a local
// login) and one of them was closed at the start (standard: what OpenMissingStandardDescriptors found).
int RunDoor(const DoorCall& door, ServeDoorCall serveCall, const StandardDescriptors& standard);

// The same for a call that needs nothing of the drop file's facts.
int RunStdioDoor(ServeCall serveCall, const StandardDescriptors& standard);
int RunDoor32(const std::string& dropFile, ServeCall serveCall, const StandardDescriptors& standard);

// The line for the board's log, without its time: "door call on node 3 (DOOR.SYS; it names COM1, but
// the caller's line is standard input and output)".
std::string DoorCallName(const DropFacts& facts, bool onStdio);
