// The status cycle as the live benchmarks time it, alike for a run in the terminal (bench_terminal_run)
// and for a caller's call (bench_caller_screen): the run starts at this time of day (the cycle's
// draws follow the clock), and its CPU is timed from 1 s after the status row's reveal has ended to
// 9 s after, while the cycle runs by itself (the terminal run's key comes at 15 s).
#pragma once

inline constexpr char StatusCycleTimeOfDay[] = "21:30:00.00";
inline constexpr double StatusCycleFromS = 1.0, StatusCycleToS = 9.0;  // after the reveal's end
