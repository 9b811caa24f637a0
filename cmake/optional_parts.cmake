# The parts of the build that need tools beyond what playing needs (the web page, its tests, the
# fuzzers). Each has a setting of AUTO (built where its tools are found), ON (its tools must be
# there) or OFF. A part left out for a missing tool says so loudly, naming what brings the tool in,
# and never stops the configure of someone who only wants to play.

# quorvale_optional_part(SETTING FOUND WHAT_IS_MISSING): SETTING_ENABLED is true when the part is
# built. A part that AUTO left out is also remembered in QUORVALE_SKIPPED_PARTS (SETTING=why), for
# a test that stands in for its tests. The build's cache keeps the answer as SETTING_BUILT, for
# whoever looks at a build from outside (the install tree's test of the package's build).
function(quorvale_optional_part setting found missing)
  string(TOUPPER "${${setting}}" value)
  if(value STREQUAL "AUTO")
    if(found)
      set(enabled TRUE)
    else()
      set(enabled FALSE)
      message(WARNING "${setting}: left out, ${missing}")
      set_property(GLOBAL APPEND PROPERTY QUORVALE_SKIPPED_PARTS "${setting}=${missing}")
    endif()
  elseif(value)
    if(NOT found)
      message(FATAL_ERROR "${setting} is ON, but ${missing} (or configure with -D${setting}=AUTO)")
    endif()
    set(enabled TRUE)
  else()
    set(enabled FALSE)
    message(STATUS "${setting}: OFF")
  endif()
  set(${setting}_ENABLED ${enabled} PARENT_SCOPE)
  set(${setting}_BUILT ${enabled} CACHE INTERNAL "whether this build makes the part ${setting} names")
endfunction()

# quorvale_clang_compiles(RESULT WHAT FLAGS...): whether QUORVALE_CLANG compiles and links a small
# program with those flags (a fuzzer's entry with -fsanitize=fuzzer, a wasm32 reactor). A success is
# remembered for that compiler and those flags; a failure is tried again at the next configure, which
# may come after the missing package was installed.
function(quorvale_clang_compiles result what)
  set(key "${QUORVALE_CLANG} ${ARGN}")
  if("$CACHE{${result}_FOR}" STREQUAL "${key}")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  set(works FALSE)
  if(QUORVALE_CLANG AND EXISTS "${QUORVALE_CLANG}")
    set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/${result})
    file(WRITE ${probe}.cpp "${what}\n")
    execute_process(COMMAND ${QUORVALE_CLANG} ${ARGN} ${probe}.cpp -o ${probe}.out
                    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(works TRUE)
    endif()
  endif()
  if(works)
    set(${result}_FOR "${key}" CACHE INTERNAL "")
  else()
    unset(${result}_FOR CACHE)
  endif()
  set(${result} ${works} PARENT_SCOPE)
endfunction()
