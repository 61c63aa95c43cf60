# One library target per source folder; the folders name the targets they build on, so the
# build itself keeps the layers in their order.

set(LODESTAR_WARNINGS
  -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wformat=2 -Werror)
# g++ 12 reports overlapping copies inside std::string concatenation that cannot happen
# (GCC bug 105329), in optimised builds only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND LODESTAR_WARNINGS -Wno-restrict)
endif()

# lodestar_library(<name> [DEPENDS <targets>...])
# Builds every .cpp in the calling folder into lodestar_<name>, with src/ as the include root.
function(lodestar_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(lodestar_${name} STATIC ${sources})
  target_include_directories(lodestar_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(lodestar_${name} PRIVATE ${LODESTAR_WARNINGS})
  target_link_libraries(lodestar_${name} PUBLIC ${ARG_DEPENDS})
endfunction()
