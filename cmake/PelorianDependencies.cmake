# Every outside library the project links, found once and named as an imported target.
find_package(Qt5 5.15 REQUIRED COMPONENTS
  Core Gui Widgets Sql SerialPort Multimedia PrintSupport Concurrent Test Network)
find_package(QCustomPlot REQUIRED)
find_package(benchmark REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(PortAudio REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(SndFile REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(LibUsb REQUIRED IMPORTED_TARGET libusb-1.0)
pkg_check_modules(Fftw3f REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SqlCipher REQUIRED IMPORTED_TARGET sqlcipher)
pkg_check_modules(XlsxWriter REQUIRED IMPORTED_TARGET xlsxwriter)

# Debian's Qwt 6.1 for Qt 5 ships a pkg-config file whose library path is not the real one.
find_library(QWT_LIBRARY NAMES qwt-qt5 REQUIRED)
find_path(QWT_INCLUDE_DIR qwt.h PATH_SUFFIXES qwt REQUIRED)
add_library(Qwt::Qwt INTERFACE IMPORTED)
target_include_directories(Qwt::Qwt SYSTEM INTERFACE ${QWT_INCLUDE_DIR})
target_link_libraries(Qwt::Qwt INTERFACE ${QWT_LIBRARY}
  Qt5::Widgets Qt5::PrintSupport Qt5::Concurrent)
