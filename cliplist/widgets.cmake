# The clip list control and its Qt adapters. They are built into the
# application's one GUI library, which app/gui.cmake makes later (the app
# folder comes after this one), so only the list of sources is left here.
set_property(GLOBAL PROPERTY PAGRIN_LIST_CONTROL_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ClipItemDelegate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ClipListBox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ClipListModel.cpp
)
