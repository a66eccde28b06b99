# The analytics service knows a project by an identifier of exactly 12 ASCII
# letters and digits; anything else is refused when the build is configured,
# since every report sent with it would be dropped by the service.
set(ORVIK_ANALYTICS_PROJECT_DEFAULT "orvikdesktop")

# Sets `out` to TRUE when `value` is a usable project identifier.
function(orvik_analytics_project_valid value out)
  string(LENGTH "${value}" length)
  if(length EQUAL 12 AND "${value}" MATCHES "^[A-Za-z0-9]+$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(orvik_check_analytics_project value)
  orvik_analytics_project_valid("${value}" ok)
  if(NOT ok)
    message(FATAL_ERROR "ORVIK_ANALYTICS_PROJECT must be 12 letters and digits, not \"${value}\"")
  endif()
endfunction()
