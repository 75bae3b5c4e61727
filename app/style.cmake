# Application colour style: presets, recoloured style-sheet images and the filled style sheet.
target_sources(pelorian_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/appstyle.cpp ${CMAKE_CURRENT_LIST_DIR}/appstyle.h
  ${CMAKE_CURRENT_LIST_DIR}/styleimagecache.cpp ${CMAKE_CURRENT_LIST_DIR}/styleimagecache.h
  ${CMAKE_CURRENT_LIST_DIR}/stylesheet.cpp ${CMAKE_CURRENT_LIST_DIR}/stylesheet.h
)
target_link_libraries(pelorian_app PUBLIC pelorian_plots pelorian_resources Qt5::Widgets)
