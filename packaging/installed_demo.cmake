# Writes the installed copy of scripts/demo.sh with the installation's own
# folders (empty in a source build: beside the programs).
# Usage: cmake -DSOURCE=demo.sh -DOUTPUT=<file> -DLOG_FILE= -DSTATE_DIRECTORY= -P installed_demo.cmake
file(READ "${SOURCE}" text)
foreach(name LOG_FILE STATE_DIRECTORY)
  string(TOLOWER "${name}" variable)
  string(REPLACE "installed_${variable}=\"\"" "installed_${variable}=\"${${name}}\"" text "${text}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
