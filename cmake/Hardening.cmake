# Hardening on every build but Debug (fortify needs the optimiser): _FORTIFY_SOURCE=2, the strong stack
# protector, position-independent executables and full RELRO with immediate binding.
if(NOT TALLYVANE_HARDENING)
    return()
endif()
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(_release $<NOT:$<CONFIG:Debug>>)
# Undefined first: some compilers already define it, and a redefinition is a warning (an error with -Werror).
target_compile_options(tallyvane_flags INTERFACE
    $<${_release}:-U_FORTIFY_SOURCE> $<${_release}:-D_FORTIFY_SOURCE=2> $<${_release}:-fstack-protector-strong>)
target_link_options(tallyvane_flags INTERFACE $<${_release}:LINKER:-z,relro,-z,now>)
unset(_release)
