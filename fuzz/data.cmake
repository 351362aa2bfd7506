# Voice data and saved settings: the voice list and voice texts, and settings files.
kiraru_fuzz(fuzz_voice_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data/fuzz_voice_list.cpp
  DEPS kiraru_data
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_voice_list)
kiraru_fuzz(fuzz_settings_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/data/fuzz_settings_file.cpp
  DEPS kiraru_engine_storage
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/seeds/fuzz_settings_file)
