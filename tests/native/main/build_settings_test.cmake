# cmake -DSOURCE_DIR=<repository> -P build_settings_test.cmake
# The analytics project identifier of the default build and of every preset
# must be one the analytics service accepts.
include(${SOURCE_DIR}/cmake/analytics_project.cmake)

set(failures "")
macro(expect value want)
  orvik_analytics_project_valid("${value}" got)
  if(NOT got STREQUAL "${want}")
    string(APPEND failures "  \"${value}\": valid=${got}, expected ${want}\n")
  endif()
endmacro()

expect("${ORVIK_ANALYTICS_PROJECT_DEFAULT}" TRUE)
expect("ABCdef123456" TRUE)
expect("orvik-desktop" FALSE)
expect("orviktest00" FALSE)
expect("orviktest0000" FALSE)
expect("" FALSE)
expect("orvik deskto" FALSE)
expect("ørvikdeskto" FALSE)

file(READ ${SOURCE_DIR}/CMakePresets.json presets)
string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${presets}" configurePresets ${i} name)
  string(JSON value ERROR_VARIABLE missing GET "${presets}" configurePresets ${i} cacheVariables ORVIK_ANALYTICS_PROJECT)
  if(NOT missing)
    orvik_analytics_project_valid("${value}" got)
    if(NOT got)
      string(APPEND failures "  preset ${name}: \"${value}\" is not 12 letters and digits\n")
    endif()
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Analytics project identifiers:\n${failures}")
endif()
