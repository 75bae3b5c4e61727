# Application shell: message log, settings file, access password, options and help dialogs, start-up.
pelorian_add_test(tst_messagelog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messagelog.cpp LIBS pelorian_app TIMEOUT 60)
