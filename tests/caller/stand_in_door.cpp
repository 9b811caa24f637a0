// A door with the echoing stand-in call: caller_stand_in_door --door32 FILE, or --door (standard
// input and output).
#include <cstring>

#include "host/caller/door_call.h"
#include "stand_in_call.h"

int main(int argc, char** argv) {
  StandardDescriptors standard = OpenMissingStandardDescriptors();
  if (argc == 3 && std::strcmp(argv[1], "--door32") == 0) return RunDoor32(argv[2], EchoingCall, standard);
  return RunStdioDoor(EchoingCall, standard);
}
