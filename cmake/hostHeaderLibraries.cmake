# Header-only libraries for a cross build, taken from the build host.
#
# nlohmann-json and CLI11 are plain headers, so the host's copies serve any
# target. Putting the host's include directory on the include path would also
# bring in its C library headers; instead a directory in the build tree holds
# links to just these two, and find_package() answers with imported targets
# that point there (through CMake's package redirects directory, searched
# before anything else).

set(_vantrel_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${_vantrel_host_include})

function(_vantrel_host_headers package header subdir target)
  find_path(_vantrel_${package}_root ${header}
    HINTS /usr/include /usr/local/include
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
  if(NOT _vantrel_${package}_root)
    message(FATAL_ERROR "${package}: ${header} not found on the build host (install it there)")
  endif()
  file(CREATE_LINK ${_vantrel_${package}_root}/${subdir} ${_vantrel_host_include}/${subdir} SYMBOLIC)
  string(TOLOWER ${package} _lower)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${_lower}-config.cmake
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${_vantrel_host_include}\")
endif()
")
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${_lower}-config-version.cmake
"set(PACKAGE_VERSION_COMPATIBLE TRUE)
set(PACKAGE_VERSION_EXACT FALSE)
")
endfunction()

_vantrel_host_headers(nlohmann_json nlohmann/json.hpp nlohmann nlohmann_json::nlohmann_json)
_vantrel_host_headers(CLI11 CLI/CLI.hpp CLI CLI11::CLI11)
