pelorian_add_test(tst_appstyle
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appstyle.cpp
  LIBS pelorian_app)
