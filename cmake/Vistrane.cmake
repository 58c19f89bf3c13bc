# Shared build settings and helpers for every layer of the project.

set(VISTRANE_WARNINGS -Wall -Wextra)
if(VISTRANE_WERROR)
  list(APPEND VISTRANE_WARNINGS -Werror)
endif()

if(VISTRANE_SANITIZE AND VISTRANE_TSAN)
  message(FATAL_ERROR "VISTRANE_SANITIZE and VISTRANE_TSAN cannot be combined")
endif()
if(VISTRANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VISTRANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VISTRANE_FUZZ needs clang (CC=clang-14 CXX=clang++-14)")
  endif()
  if(VISTRANE_TSAN)
    message(FATAL_ERROR "VISTRANE_FUZZ brings its own sanitizers")
  endif()
  # The fuzz build is also an address and undefined-behaviour sanitizer build
  # (its tests, when built, run under both); only the libraries are
  # instrumented for coverage (vistrane_library), only the fuzz targets link
  # libFuzzer.
  if(NOT VISTRANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
if(VISTRANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# vistrane_library(<target> DIRS <dir>... [DEPS <target-or-lib>...] [PRIVATE_DEPS ...])
# Builds one layer from every source file in the listed directories
# (not recursive: each folder of a layer is named explicitly).
function(vistrane_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
         "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.c")
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${target} ${sources})
  target_compile_options(${target} PRIVATE ${VISTRANE_WARNINGS})
  if(VISTRANE_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  # A few source files compile as one, so the headers they share are parsed
  # once per batch; each file's own helpers keep names of their own.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(BUILD_SHARED_LIBS AND NOT VISTRANE_SANITIZE AND NOT VISTRANE_TSAN AND NOT VISTRANE_FUZZ)
    # A layer must name every library it uses.
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  foreach(dir IN LISTS ARG_DIRS)
    # The source folders are the include path in this tree only: an
    # installed library brings the headers it installs (VistraneInstall.cmake).
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/${dir}>")
  endforeach()
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# vistrane_precompile_headers(<target> <header>...)
# Parses the heavy headers that a target's C++ sources share once, into a
# precompiled header that each of them loads (they may name <header> or not).
# Headers are given as <name.h>, found on the target's include path.
function(vistrane_precompile_headers target)
  set(headers)
  foreach(header IN LISTS ARGN)
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# vistrane_mirror_dirs(<out> <root> <folder>...)
# The folders of a library's layout that a test or benchmark tree repeats
# under <root>: <root> itself and each <root>/<folder> that exists there.
function(vistrane_mirror_dirs out root)
  set(dirs "${root}")
  foreach(folder IN LISTS ARGN)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${root}/${folder}")
      list(APPEND dirs "${root}/${folder}")
    endif()
  endforeach()
  set(${out} ${dirs} PARENT_SCOPE)
endfunction()

# vistrane_test_compile_options(<target>)
# The compile options of every test program (and of the precompiled header
# they share, which must be made with the same ones).
function(vistrane_test_compile_options target)
  target_compile_options(${target} PRIVATE ${VISTRANE_WARNINGS})
  # The libraries under test keep the build's optimisation (and, in a
  # sanitizer build, its instrumentation); the test programs themselves,
  # mostly assertion macros and fixtures, build unoptimised with line tables
  # only, in under half the time of -O1 (a third under the sanitizers).
  target_compile_options(${target} PRIVATE -O0 -g1)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Sets `out` to whether one of the libraries `libs` is `wanted` or links it,
# however deep (the link lists of the targets known so far).
function(vistrane_links_to libs wanted out)
  set(pending ${libs})
  set(seen)
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending current)
    if(current MATCHES "^\\$<LINK_ONLY:(.+)>$")
      set(current "${CMAKE_MATCH_1}")
    endif()
    if(current STREQUAL wanted)
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(direct ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS direct interface)
      if(lib AND NOT lib MATCHES "-NOTFOUND$")
        list(APPEND pending ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every test case takes slots of the "cpus" resource that ./dev hands CTest
# (two slots a processor): a case that computes takes two, one whose tests
# mostly wait for windows and frames takes one, so that two of those share a
# processor. CTest run without a resource file ignores them.
set(VISTRANE_TEST_CPU_SLOTS 2)

# vistrane_test(<target> DIRS <dir>... DEPS <lib>... [TIMEOUT <seconds>] [WAITS])
# One GoogleTest executable per tested layer; each suite (or group of ten tests
# of a larger one) becomes a CTest case, stopped after TIMEOUT seconds (120
# unless given) for each test it runs. WAITS: its tests spend most of their
# time waiting for windows and frames (one slot of the "cpus" resource).
function(vistrane_test target)
  cmake_parse_arguments(ARG "WAITS" "TIMEOUT" "DIRS;DEPS" ${ARGN})
  set(slots ${VISTRANE_TEST_CPU_SLOTS})
  if(ARG_WAITS)
    set(slots 1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND sources ${dir_sources})
  endforeach()
  add_executable(${target} ${sources})
  vistrane_test_compile_options(${target})
  # A test folder's files include its shared fixtures by their bare names.
  foreach(dir IN LISTS ARG_DIRS)
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/${dir}")
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vistrane_test_support)
  # A program over the GPU layer fails a test on the graphics faults the
  # layer logs (tests/support/GraphicsLogCheck.cpp).
  vistrane_links_to("${ARG_DEPS}" platform_metal links_gpu_layer)
  if(links_gpu_layer)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:vistrane_test_graphics_log>)
  endif()
  # Sixteen test files compile as one: the shared headers are parsed, and
  # the inline functions and templates they all use are compiled, once per
  # batch (a sixth less processor time than batches of six, and the largest
  # program still makes enough batches to keep two processors busy). Each
  # file's fixtures then sit in an included file, which GCC would report as
  # if a header gave them internal linkage.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # GoogleTest and GoogleMock, in every batch, are parsed once for all the
  # test programs, into a precompiled header that an object library of its
  # own makes (a program's own definitions, such as the one for exporting
  # its symbols, would not match the others'). A precompiled header only
  # serves compiles of the same position independence, and the programs
  # that use Qt must build with -fPIC; so all of them do.
  target_compile_options(${target} PRIVATE -fPIC)
  if(NOT TARGET vistrane_test_pch)
    add_library(vistrane_test_pch OBJECT "${PROJECT_SOURCE_DIR}/tests/support/TestPrecompiledHeader.cpp")
    target_link_libraries(vistrane_test_pch PRIVATE GTest::gtest GTest::gmock)
    vistrane_test_compile_options(vistrane_test_pch)
    vistrane_precompile_headers(vistrane_test_pch <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${target} REUSE_FROM vistrane_test_pch)
  # Each test runs under `env` with the settings below: CTest would read a
  # list of variables handed to the discovered tests as separate properties.
  # The graphics device's pipeline cache goes to the build tree, not to the
  # user's own cache folder. The processor's Vulkan and OpenGL renderers
  # (lavapipe, llvmpipe) draw on the thread that submits the work, not on
  # threads of their own, one a processor: the tests already run side by
  # side, a program a processor or two, and handing each frame's tiles to
  # more threads than there are processors only cost time (a twelfth of the
  # demo's window tests').
  set(environment LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache" LP_NUM_THREADS=0)
  if(VISTRANE_TSAN)
    # Races inside the processor's Vulkan driver are not ours to report.
    list(APPEND environment "TSAN_OPTIONS=halt_on_error=1 suppressions=${PROJECT_SOURCE_DIR}/tests/tsan-suppressions.txt")
  endif()
  # The program lists its tests once it is linked; CTest then runs them a
  # suite (or a group of up to ten tests of a larger suite) per process.
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_TARGET=${target}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_EMULATOR=env;${environment}" -D "CTEST_FILE=${ctest_file}" -D "TIMEOUT=${ARG_TIMEOUT}"
            -D GROUP_SIZE=10 -D DISCOVERY_TIMEOUT=60 -D "CPU_SLOTS=${slots}" -P "${PROJECT_SOURCE_DIR}/cmake/VistraneTestGroups.cmake"
    BYPRODUCTS "${ctest_file}"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include_file}"
       "if(EXISTS \"${ctest_file}\")\n"
       "  include(\"${ctest_file}\")\n"
       "else()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
