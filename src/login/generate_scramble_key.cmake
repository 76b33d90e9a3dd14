# Writes the installation's scramble key file KEY_FILE (one line of exactly 8
# printable ASCII characters) unless it already exists. With KEY_SOURCE set,
# copies that file instead (an installation that must share its key).
# Usage: cmake -DKEY_FILE=<path> [-DKEY_SOURCE=<path>] -P generate_scramble_key.cmake
if(NOT KEY_FILE)
  message(FATAL_ERROR "KEY_FILE is not set")
endif()
if(KEY_SOURCE)
  configure_file("${KEY_SOURCE}" "${KEY_FILE}" COPYONLY)
  return()
endif()
if(EXISTS "${KEY_FILE}")
  return()
endif()
string(RANDOM LENGTH 8
       ALPHABET "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!#$%&()*+,-./:<=>?@[]^_{|}~"
       key)
file(WRITE "${KEY_FILE}" "${key}\n")
