# The hardening Debian builds its packages with, every feature on, as dpkg-buildflags
# gives it: fortified C library calls, a strong stack protector, format checks, and a
# read-only relocation table bound at start. The optimisation and debugging flags stay
# the build type's. Builds with a sanitizer leave it out (it checks the same faults
# its own way), and so does the Debian package, whose flags debhelper passes.
option(PASAJE_HARDENING "Build with the hardening flags of Debian's packages" ON)
if(PASAJE_HARDENING AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  set(pasaje_hardening)
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|ffile-prefix-map=.*)$")
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND pasaje_hardening ${flags})
  endforeach()
  message(STATUS "Hardening: ${pasaje_hardening}")
endif()
