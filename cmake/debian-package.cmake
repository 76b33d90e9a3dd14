# Initial cache of the Debian package build (cmake -C cmake/debian-package.cmake):
# a Release build of what an installation gets, with the folders the
# installation keeps its own files in. The programs go under /opt/kestrelbatch;
# nothing they write does.
#
#   cmake -C cmake/debian-package.cmake -S . -B build-package -G Ninja
#   cmake --build build-package && (cd build-package && cpack -G DEB)
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(KESTREL_DEBIAN_PACKAGE ON CACHE BOOL "")
set(KESTREL_BUILD_TESTS OFF CACHE BOOL "")
set(KESTREL_BUILD_BENCH OFF CACHE BOOL "")
# Each library compiled as a few large units: a third of the time, and the
# demonstration's build (scripts/run-demo.sh) is made the same way.
set(CMAKE_UNITY_BUILD ON CACHE BOOL "")
set(KESTREL_DEFAULT_SETTINGS_FILE /etc/opt/kestrelbatch/Kestrelbatch.reg CACHE STRING "")
set(KESTREL_DEFAULT_LOG_FILE /var/log/kestrelbatch/Kestrelbatch.log CACHE STRING "")
set(KESTREL_DEFAULT_JOURNAL_FILE /var/log/kestrelbatch/journal.jsonl CACHE STRING "")
set(KESTREL_DEFAULT_STATE_DIRECTORY /var/opt/kestrelbatch CACHE STRING "")

# Debian's hardening flags (fortified functions, stack protector, full RELRO,
# immediate binding), as a package built by Debian's own tools gets them.
find_program(_dpkg_buildflags dpkg-buildflags)
if(_dpkg_buildflags)
  set(ENV{DEB_BUILD_MAINT_OPTIONS} "hardening=+all")
  foreach(_kind CPPFLAGS CXXFLAGS CFLAGS LDFLAGS)
    execute_process(COMMAND ${_dpkg_buildflags} --get ${_kind}
                    OUTPUT_VARIABLE _flags_${_kind} OUTPUT_STRIP_TRAILING_WHITESPACE)
  endforeach()
  set(CMAKE_CXX_FLAGS "${_flags_CPPFLAGS} ${_flags_CXXFLAGS}" CACHE STRING "")
  set(CMAKE_C_FLAGS "${_flags_CPPFLAGS} ${_flags_CFLAGS}" CACHE STRING "")
  set(CMAKE_EXE_LINKER_FLAGS "${_flags_LDFLAGS}" CACHE STRING "")
endif()
