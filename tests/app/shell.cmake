# Application shell: message log, settings file, access password, options and help dialogs, start-up.
pelorian_add_test(tst_messagelog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_messagelog.cpp LIBS pelorian_app TIMEOUT 60)
pelorian_add_test(tst_appsettings SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_appsettings.cpp LIBS pelorian_app TIMEOUT 60)
pelorian_add_test(tst_accesspassword SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_accesspassword.cpp LIBS pelorian_app TIMEOUT 60)
pelorian_add_test(tst_optionsdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_optionsdialog.cpp LIBS pelorian_app TIMEOUT 60)
pelorian_add_test(tst_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_startup.cpp LIBS pelorian_app TIMEOUT 120)
pelorian_add_test(tst_helpdialog SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_helpdialog.cpp LIBS pelorian_app TIMEOUT 60)
