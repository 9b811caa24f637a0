# The program's sources and the virtual PC's, named once for every build that compiles them: the
# Linux build, the DOS .COM (pc/dos/) and the web page (host/web/, a project of its own).
#   QUORVALE_APP_SOURCES, QUORVALE_CONSOLE_SOURCES, QUORVALE_TOOLKIT_SOURCES, QUORVALE_IMAGES_SOURCES
#       the program's folders (the images' generated tables are each build's own);
#   QUORVALE_MACHINE_SOURCES      the virtual PC, with two files that a build may take out:
#   QUORVALE_MACHINE_BOUNDARY     pc/machine.h on the virtual PC (the Linux build links it apart);
#   QUORVALE_PROGRAM_EXIT_UNWINDING  the program's end as a C++ exception (the web page has its own).
# A new source file is added here, in the list of its folder.
get_filename_component(QUORVALE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

set(QUORVALE_APP_SOURCES
  app/exit_sequence.cpp
  app/program_entry.cpp
  app/status_cycle.cpp
  app/status_row.cpp
  app/title_screen.cpp
  app/video_calls.cpp)
set(QUORVALE_CONSOLE_SOURCES
  console/console_start_up.cpp
  console/console_state.cpp
  console/delay.cpp
  console/keyboard.cpp
  console/program_end.cpp
  console/random.cpp
  console/text_mode.cpp
  console/text_output.cpp
  console/tone.cpp)
set(QUORVALE_TOOLKIT_SOURCES
  toolkit/cell_access.cpp
  toolkit/cursor.cpp
  toolkit/line_modes.cpp
  toolkit/scroll_region.cpp
  toolkit/text_writes.cpp
  toolkit/toolkit_start_up.cpp
  toolkit/toolkit_state.cpp)
set(QUORVALE_IMAGES_SOURCES
  images/unpack_screen_image.cpp)

set(QUORVALE_MACHINE_BOUNDARY pc/virtual/machine_boundary.cpp)
set(QUORVALE_PROGRAM_EXIT_UNWINDING pc/virtual/program_exit_unwinding.cpp)
set(QUORVALE_MACHINE_SOURCES
  ${QUORVALE_MACHINE_BOUNDARY}
  pc/virtual/private/display_card.cpp
  pc/virtual/private/display_timing.cpp
  pc/virtual/private/dos_services.cpp
  pc/virtual/private/idle_polls.cpp
  pc/virtual/private/keyboard_bios.cpp
  pc/virtual/private/machine_board.cpp
  pc/virtual/private/machine_core.cpp
  pc/virtual/private/memory_image.cpp
  pc/virtual/private/mouse_driver.cpp
  pc/virtual/private/program_image.cpp
  pc/virtual/private/speaker.cpp
  pc/virtual/private/video_bios.cpp
  ${QUORVALE_PROGRAM_EXIT_UNWINDING}
  pc/virtual/timeline.cpp
  pc/virtual/virtual_pc.cpp)

foreach(sources QUORVALE_APP_SOURCES QUORVALE_CONSOLE_SOURCES QUORVALE_TOOLKIT_SOURCES QUORVALE_IMAGES_SOURCES
                QUORVALE_MACHINE_SOURCES QUORVALE_MACHINE_BOUNDARY QUORVALE_PROGRAM_EXIT_UNWINDING)
  list(TRANSFORM ${sources} PREPEND ${QUORVALE_SOURCE_ROOT}/)
endforeach()
