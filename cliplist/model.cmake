# The clip list model: plain C++ and ICU, no toolkit.
add_library(pagrin_cliplist STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/Clip.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ClipCollator.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ClipList.cpp
)
target_include_directories(pagrin_cliplist PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pagrin_cliplist PRIVATE ICU::uc ICU::i18n)
