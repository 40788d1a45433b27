# zelcor_library(<name> [DEPS <family> ...])
# Builds every .cpp of the calling folder into the static library zelcor_<name>,
# linked to GSL, OpenMP and the libraries of the families named in DEPS: the
# folders its files include, all of lower layers (tools/check-layers checks
# both).
# A folder without sources yet gives an interface library.
function(zelcor_library name)
  cmake_parse_arguments(ZL "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_deps GSL::gsl GSL::gslcblas OpenMP::OpenMP_CXX m)
  foreach(_dep IN LISTS ZL_DEPS)
    list(APPEND _deps zelcor_${_dep})
  endforeach()
  if(_src)
    add_library(zelcor_${name} STATIC ${_src})
    target_include_directories(zelcor_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(zelcor_${name} PUBLIC ${_deps})
  else()
    add_library(zelcor_${name} INTERFACE)
    target_include_directories(zelcor_${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(zelcor_${name} INTERFACE ${_deps})
  endif()
endfunction()
