# The methods of the main window, spread over the folders of the subsystems that own them.
set(CLIPORA_FORM_SOURCES
  ${CMAKE_SOURCE_DIR}/src/app/CliporaForm.cpp
  ${CMAKE_SOURCE_DIR}/src/app/CliporaFormLayout.cpp
  ${CMAKE_SOURCE_DIR}/src/app/CliporaFormDrops.cpp
  ${CMAKE_SOURCE_DIR}/src/app/LogLines.cpp
  ${CMAKE_SOURCE_DIR}/src/app/QtDesktop.cpp
  ${CMAKE_SOURCE_DIR}/src/app/InputOutputPickers.cpp
  ${CMAKE_SOURCE_DIR}/src/app/TerminationSignals.cpp
  ${CMAKE_SOURCE_DIR}/src/jobs/ConvertCommand.cpp
  ${CMAKE_SOURCE_DIR}/src/jobs/ConverterRunner.cpp
  ${CMAKE_SOURCE_DIR}/src/jobs/JobMonitor.cpp
  ${CMAKE_SOURCE_DIR}/src/jobs/WatchPageDownload.cpp
  ${CMAKE_SOURCE_DIR}/src/jobs/YtDlpDownload.cpp
)
