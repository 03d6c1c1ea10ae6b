# JUCE's modules are compiled once into `kelv_juce`, a static library every other target links.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KELV_JUCE_SYSLIBS REQUIRED IMPORTED_TARGET libpng libjpeg flac vorbis vorbisfile vorbisenc ogg zlib)

set(KELV_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
  juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
  juce_dsp juce_cryptography)

add_library(kelv_juce STATIC)
foreach(module IN LISTS KELV_JUCE_MODULES)
  target_link_libraries(kelv_juce PRIVATE juce::${module})
  target_compile_definitions(kelv_juce INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

set(KELV_JUCE_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_USE_CAMERA=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_ALSA=1
  JUCE_JACK=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_compile_definitions(kelv_juce PUBLIC ${KELV_JUCE_DEFINITIONS})
target_include_directories(kelv_juce SYSTEM PUBLIC "${JUCE_MODULES_DIR}")
target_link_libraries(kelv_juce PUBLIC
  PkgConfig::KELV_JUCE_SYSLIBS
  juce::juce_recommended_config_flags
  ${CMAKE_DL_LIBS} pthread rt)
# JUCE's own sources are not ours to keep warning-free.
target_compile_options(kelv_juce PRIVATE -w)
