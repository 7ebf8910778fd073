# The record window of pippalee-book, in plain SDL2 and SDL2_ttf.
add_library(pippalee_record_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/record_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_chooser_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_page_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_paint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/record_window.cpp)
target_include_directories(pippalee_record_window PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pippalee_record_window PUBLIC pippalee_bookmaker PkgConfig::SDL2
                      PkgConfig::SDL2_TTF)
