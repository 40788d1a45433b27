# zelcor_library(<name> [DEPS <family> ...])
# Builds every .cpp of the calling folder into the static library zelcor_<name>,
# linked to GSL, OpenMP and the libraries of the families named in DEPS
# (cycles between families are allowed: CMake repeats static libraries).
set(ZELCOR_ALL_LIBRARIES "" CACHE INTERNAL "")
function(zelcor_library name)
  cmake_parse_arguments(ZL "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(zelcor_${name} STATIC ${_src})
  target_include_directories(zelcor_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(zelcor_${name} PUBLIC GSL::gsl GSL::gslcblas OpenMP::OpenMP_CXX m)
  foreach(_dep IN LISTS ZL_DEPS)
    target_link_libraries(zelcor_${name} PUBLIC zelcor_${_dep})
  endforeach()
  set(ZELCOR_ALL_LIBRARIES ${ZELCOR_ALL_LIBRARIES} zelcor_${name} CACHE INTERNAL "")
endfunction()
