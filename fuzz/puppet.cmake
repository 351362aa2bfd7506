# Model runtime: the JSON reader.
kiraru_fuzz(fuzz_json
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/puppet/fuzz_json.cpp
  DEPS puppet_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_json)
