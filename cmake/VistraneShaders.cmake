# The shader build chain: GLSL 450 sources, one per function (".vert" for a
# vertex function, ".frag" for a fragment function), are compiled to SPIR-V
# for Vulkan 1.3 with glslangValidator, checked with spirv-val, and packed into
# one shader library container carried by the program as bytes.

find_program(VISTRANE_GLSLANG glslangValidator REQUIRED)
find_program(VISTRANE_SPIRV_VAL spirv-val REQUIRED)
# Every shader takes two runs of Python: the Debian interpreter of
# packages.txt first, as a version manager's shim on the path costs a shell
# start for each of them.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Python interpreter of the build steps")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VISTRANE_SHADER_PACKER "${CMAKE_CURRENT_LIST_DIR}/pack_shader_library.py")

# vistrane_shader_library(<target> SYMBOL <name> SOURCES <glsl>...)
# Adds to <target> the bytes `const unsigned char <name>[]` and their length
# `const std::size_t <name>_size`, declared in the generated header "<name>.h".
function(vistrane_shader_library target)
  cmake_parse_arguments(ARG "" "SYMBOL" "SOURCES" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${ARG_SYMBOL}")
  file(MAKE_DIRECTORY "${dir}")
  set(modules)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE)
    get_filename_component(name "${source}" NAME_WE)
    set(module "${dir}/${name}.spv")
    add_custom_command(
      OUTPUT "${module}"
      COMMAND "${VISTRANE_GLSLANG}" --quiet --target-env vulkan1.3 --depfile "${module}.d"
              -o "${module}.unchecked" "${path}"
      COMMAND "${VISTRANE_SPIRV_VAL}" --target-env vulkan1.3 "${module}.unchecked"
      COMMAND "${CMAKE_COMMAND}" -E rename "${module}.unchecked" "${module}"
      # The dependency file must name the output Ninja knows, or every build
      # compiles the shader again.
      COMMAND Python3::Interpreter "${VISTRANE_SHADER_PACKER}" --retarget-depfile "${module}.d" "${module}"
      DEPENDS "${path}"
      DEPFILE "${module}.d"
      COMMENT "Compiling and checking shader ${name}"
      VERBATIM)
    list(APPEND modules "${module}")
  endforeach()
  set(generated "${dir}/${ARG_SYMBOL}.cpp")
  add_custom_command(
    OUTPUT "${generated}" "${dir}/${ARG_SYMBOL}.h"
    COMMAND Python3::Interpreter "${VISTRANE_SHADER_PACKER}" --symbol "${ARG_SYMBOL}"
            --source "${generated}" --header "${dir}/${ARG_SYMBOL}.h" ${modules}
    DEPENDS ${modules} "${VISTRANE_SHADER_PACKER}"
    COMMENT "Packing shader library ${ARG_SYMBOL}"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated}")
  target_include_directories(${target} PRIVATE "${dir}")
endfunction()
