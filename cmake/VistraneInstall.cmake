# Installing the public interface as a CMake package: a program's project
# writes find_package(Vistrane) and links Vistrane::vistra.
#
# Installed: the libraries vistra needs at run time (the chart core, the
# widgets, the engine, the graphics and text layers and the foundation),
# each finding the others next to itself ($ORIGIN); the public headers of
# Linux/Vistra alone, under include/Vistrane; the export set
# VistraneTargets with VistraneConfig.cmake and its version file under
# lib/cmake/Vistrane. A library above vistra (the chart view) joins the
# same export set with its own install(TARGETS <it> EXPORT VistraneTargets),
# its INSTALL_RPATH "$ORIGIN" and its public headers.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VISTRANE_INSTALLED_TARGETS vistra grafon nwidgets pictara_gl pictara platform_coretext
     platform_coregraphics ventoli corvala)
foreach(target IN LISTS VISTRANE_INSTALLED_TARGETS)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
endforeach()
target_include_directories(vistra INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/Vistrane>")

install(TARGETS ${VISTRANE_INSTALLED_TARGETS}
  EXPORT VistraneTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES ${VISTRA_PUBLIC_HEADERS} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/Vistrane")

set(VISTRANE_CONFIG_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Vistrane")
install(EXPORT VistraneTargets NAMESPACE Vistrane:: DESTINATION "${VISTRANE_CONFIG_DIR}")
configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/VistraneConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/VistraneConfig.cmake" INSTALL_DESTINATION "${VISTRANE_CONFIG_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/VistraneConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/VistraneConfig.cmake" "${PROJECT_BINARY_DIR}/VistraneConfigVersion.cmake"
  DESTINATION "${VISTRANE_CONFIG_DIR}")
