# Reading and writing Pagrin.ini with QSettings (QtCore only).
add_library(pagrin_settings STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Settings.cpp)
target_include_directories(pagrin_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pagrin_settings PUBLIC Qt6::Core pagrin_options)
