# The desktop application: the library pagrin_gui (every window and dialog,
# and the list control added by cliplist/widgets.cmake) and the program
# `pagrin` with its icon and desktop entry.

include(GNUInstallDirs)

set(PAGRIN_CONTACT_EMAIL "pagrin@example.org" CACHE STRING
    "Mail address that the About box links to")
if(NOT DEFINED PAGRIN_COPYRIGHT_YEAR)
  string(TIMESTAMP PAGRIN_COPYRIGHT_YEAR "%Y" UTC)  # honours SOURCE_DATE_EPOCH
endif()
set(PAGRIN_COPYRIGHT_YEAR "${PAGRIN_COPYRIGHT_YEAR}" CACHE STRING "Year of the About box's copyright line")

set(PAGRIN_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/resources)
get_property(PAGRIN_LIST_CONTROL_SOURCES GLOBAL PROPERTY PAGRIN_LIST_CONTROL_SOURCES)

add_library(pagrin_gui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/AboutDlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AppIcon.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExportAnimation.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ExportFlashDlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/FileDialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MainFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MessageBox.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/OptionsDlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/PagrinApp.cpp
  ${PAGRIN_LIST_CONTROL_SOURCES}
  ${PAGRIN_RESOURCES_DIR}/AboutDlg.ui
  ${PAGRIN_RESOURCES_DIR}/ExportFlashDlg.ui
  ${PAGRIN_RESOURCES_DIR}/OptionsDlg.ui
)
set_target_properties(pagrin_gui PROPERTIES
  AUTOMOC ON
  AUTOUIC ON
  AUTOUIC_SEARCH_PATHS ${PAGRIN_RESOURCES_DIR}
)
target_include_directories(pagrin_gui PUBLIC ${PROJECT_SOURCE_DIR})
# The export engine comes with the library: the export dialog splits its
# target with the engine's own rules, and the window tests export for real.
target_link_libraries(pagrin_gui PUBLIC Qt6::Widgets pagrin_cliplist pagrin_settings pagrin_options pagrin_export)
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/AboutDlg.cpp PROPERTIES COMPILE_DEFINITIONS
  "PAGRIN_CONTACT_EMAIL=\"${PAGRIN_CONTACT_EMAIL}\";PAGRIN_COPYRIGHT_YEAR=${PAGRIN_COPYRIGHT_YEAR}")

# The picture of the desktop entry, drawn by the same code as the window icon.
add_executable(pagrin_icon_writer
  ${CMAKE_CURRENT_SOURCE_DIR}/IconWriter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/AppIcon.cpp
)
target_include_directories(pagrin_icon_writer PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(pagrin_icon_writer PRIVATE Qt6::Gui)
set(PAGRIN_ICON_PNG ${CMAKE_CURRENT_BINARY_DIR}/pagrin.png)
add_custom_command(
  OUTPUT ${PAGRIN_ICON_PNG}
  COMMAND pagrin_icon_writer 256 ${PAGRIN_ICON_PNG}
  DEPENDS pagrin_icon_writer
  COMMENT "Drawing the application icon"
  VERBATIM
)
add_custom_target(pagrin_icon ALL DEPENDS ${PAGRIN_ICON_PNG})

add_executable(pagrin ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(pagrin PRIVATE pagrin_gui)
add_dependencies(pagrin pagrin_icon)

install(TARGETS pagrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PAGRIN_RESOURCES_DIR}/pagrin.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PAGRIN_ICON_PNG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
