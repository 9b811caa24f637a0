// A bare machine for the decoder alone: one 64 KiB segment of memory and nothing else, with a
// region outside which any write is a fault. For the fuzzer and the decoder's speed benchmark.
#pragma once

#include <cstdint>

namespace text_memory_only {
extern uint8_t Memory[0x10000];
extern uint32_t AllowedStart, AllowedEnd;  // writes must fall in [AllowedStart, AllowedEnd)
extern uint16_t AllowedSegment;
extern uint64_t BytesWritten;  // into the memory, by every write since the start
}  // namespace text_memory_only
