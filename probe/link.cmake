# The probe link: serial command protocol, Bluetooth framing, device detection, audio streams,
# connection supervision and the connection dialogs.
target_sources(pelorian_probe PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothdevices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bluetoothframer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freqcalibdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/freqcalibdialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/modeselectdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modeselectdialog.ui
  ${CMAKE_CURRENT_LIST_DIR}/probe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probecomms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probelink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probelink.ui
  ${CMAKE_CURRENT_LIST_DIR}/replyparser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsdialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsdialog.ui)
target_link_libraries(pelorian_probe PUBLIC
  Qt5::Core Qt5::Gui Qt5::Widgets Qt5::SerialPort Qt5::Multimedia
  pelorian_platform_audio pelorian_platform_registry pelorian_platform_serial
  pelorian_platform_usb pelorian_platform_shell)
