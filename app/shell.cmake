# Application shell: start-up, message log, settings file, options and help dialogs.
target_sources(pelorian_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/accesspassword.cpp ${CMAKE_CURRENT_LIST_DIR}/accesspassword.h
  ${CMAKE_CURRENT_LIST_DIR}/appsettings.cpp ${CMAKE_CURRENT_LIST_DIR}/appsettings.h
  ${CMAKE_CURRENT_LIST_DIR}/helpdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/helpdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/helpdialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/messagelog.cpp ${CMAKE_CURRENT_LIST_DIR}/messagelog.h
  ${CMAKE_CURRENT_LIST_DIR}/optionsdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/optionsdialog.h
  ${CMAKE_CURRENT_LIST_DIR}/optionsdialog.ui ${CMAKE_CURRENT_LIST_DIR}/optionsvalues.h
  ${CMAKE_CURRENT_LIST_DIR}/pelorianapplication.cpp ${CMAKE_CURRENT_LIST_DIR}/pelorianapplication.h
  ${CMAKE_CURRENT_LIST_DIR}/prompter.cpp ${CMAKE_CURRENT_LIST_DIR}/prompter.h
  ${CMAKE_CURRENT_LIST_DIR}/startup.cpp ${CMAKE_CURRENT_LIST_DIR}/startup.h
)
target_link_libraries(pelorian_app PUBLIC pelorian_signal pelorian_platform_printers Qt5::Widgets)

# The access password is configured as its PBKDF2-HMAC-SHA256 hash only, never as clear text.
# The default is the hash of the password the program has always used.
set(PELORIAN_ACCESS_PASSWORD
  "100000:eda3242669e2661ae6c3ea58c463d23a:6b42d1e67484cd763ec37864ef4dc8c691847351380c0ae4a4dde8c344cbf9d6"
  CACHE STRING "Access password as <iterations>:<salt hex>:<PBKDF2-HMAC-SHA256 hash hex>")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/accesspassword.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS "PELORIAN_ACCESS_PASSWORD=\"${PELORIAN_ACCESS_PASSWORD}\"")
