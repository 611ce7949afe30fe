if(TARGET pagrin_settings)
  pagrin_add_fuzzer(settings_reader ${CMAKE_CURRENT_SOURCE_DIR}/settings_reader.cpp pagrin_settings)
endif()
