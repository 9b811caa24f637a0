// Every header of the virtual PC's inside starts here: only the machine's own sources (and the
// tests of its parts) are built with QUORVALE_MACHINE_INSIDE. A host sees the machine through
// pc/virtual/virtual_pc.h and the types of pc/virtual/machine_types.h, never its parts.
#pragma once

#ifndef QUORVALE_MACHINE_INSIDE
#error "a part of the virtual PC's inside: a host includes pc/virtual/virtual_pc.h and pc/virtual/machine_types.h"
#endif
