# Debian's clang 19 for WebAssembly: wasi-libc with libc++ 19 (packages clang-19, lld-19,
# libc++-19-dev-wasm32, libclang-rt-19-dev-wasm32, wasi-libc), which live under /usr. QUORVALE_CLANG
# names the clang++ the main build found (the fuzzers' too).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
if(NOT QUORVALE_CLANG)
  set(QUORVALE_CLANG clang++-19)
endif()
set(CMAKE_CXX_COMPILER ${QUORVALE_CLANG})
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX ".wasm")
