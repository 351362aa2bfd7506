# Model runtime: the model file loader.
kiraru_fuzz(fuzz_moc
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/moc/fuzz_moc.cpp
  DEPS puppet_core
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_moc)
