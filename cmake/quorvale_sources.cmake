# The program's sources and the virtual PC's, named once for every build that compiles them: the
# Linux build, the DOS .COM (pc/dos/) and the web page (host/web/, a project of its own).
#   QUORVALE_APP_SOURCES, QUORVALE_CONSOLE_SOURCES, QUORVALE_TOOLKIT_SOURCES, QUORVALE_IMAGES_SOURCES
#       the program's folders (the images' generated tables are each build's own);
#   QUORVALE_MACHINE_SOURCES      the virtual PC, every file in pc/virtual/ and its subfolders, with
#                                 two that a build may take out:
#   QUORVALE_MACHINE_BOUNDARY     pc/machine.h on the virtual PC (the Linux build links it apart);
#   QUORVALE_PROGRAM_EXIT_UNWINDING  the program's end as a C++ exception (the web page has its own).
get_filename_component(QUORVALE_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(GLOB QUORVALE_APP_SOURCES CONFIGURE_DEPENDS ${QUORVALE_SOURCE_ROOT}/app/*.cpp)
file(GLOB QUORVALE_CONSOLE_SOURCES CONFIGURE_DEPENDS ${QUORVALE_SOURCE_ROOT}/console/*.cpp)
file(GLOB QUORVALE_TOOLKIT_SOURCES CONFIGURE_DEPENDS ${QUORVALE_SOURCE_ROOT}/toolkit/*.cpp)
file(GLOB QUORVALE_IMAGES_SOURCES CONFIGURE_DEPENDS ${QUORVALE_SOURCE_ROOT}/images/*.cpp)

# By name, wherever in pc/virtual/ they stand.
file(GLOB QUORVALE_MACHINE_SOURCES CONFIGURE_DEPENDS
  ${QUORVALE_SOURCE_ROOT}/pc/virtual/*.cpp ${QUORVALE_SOURCE_ROOT}/pc/virtual/*/*.cpp)
set(QUORVALE_MACHINE_BOUNDARY ${QUORVALE_MACHINE_SOURCES})
list(FILTER QUORVALE_MACHINE_BOUNDARY INCLUDE REGEX "/machine_boundary\\.cpp$")
set(QUORVALE_PROGRAM_EXIT_UNWINDING ${QUORVALE_MACHINE_SOURCES})
list(FILTER QUORVALE_PROGRAM_EXIT_UNWINDING INCLUDE REGEX "/program_exit_unwinding\\.cpp$")
foreach(part QUORVALE_MACHINE_BOUNDARY QUORVALE_PROGRAM_EXIT_UNWINDING)
  list(LENGTH ${part} count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${part}: ${count} files in pc/virtual/ (one expected): ${${part}}")
  endif()
endforeach()
