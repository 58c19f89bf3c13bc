# Installs the build into a fresh prefix, checks that the include tree
# holds exactly the public headers, and builds and runs the consumer
# project against the prefix.
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DWORK_DIR=... -DCXX=...
#         "-DEXPECTED_HEADERS=a.h;b.h" -P InstallPackage.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result)
  message(FATAL_ERROR "installing failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE "${prefix}/include" "${prefix}/include/*")
set(expected "")
foreach(header IN LISTS EXPECTED_HEADERS)
  get_filename_component(name "${header}" NAME)
  list(APPEND expected "Vistrane/${name}")
endforeach()
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed headers differ from the public ones:\n  installed: ${installed}\n  public: ${expected}")
endif()
foreach(file IN ITEMS lib/cmake/Vistrane/VistraneConfig.cmake lib/cmake/Vistrane/VistraneConfigVersion.cmake
                      lib/cmake/Vistrane/VistraneTargets.cmake lib/libvistra.so)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/consumer" -G Ninja
                        "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}" -DCMAKE_BUILD_TYPE=Release
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "configuring the consumer failed:\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result)
  message(FATAL_ERROR "building the consumer failed:\n${output}")
endif()
execute_process(COMMAND "${WORK_DIR}/consumer/vistra_consumer"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(result OR NOT output MATCHES "consumer ok")
  message(FATAL_ERROR "the consumer failed (${result}):\n${output}${errors}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
