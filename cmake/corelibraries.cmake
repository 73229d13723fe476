# The core libraries: Qt Core only, no widgets. Each folder of src/core is a library
# that links only the folders below it (settings, external and logs at the bottom;
# app; media; encode; run; then download, dvd, player, tools, update; workbench, the
# composition root, above them all), so a
# dependency that runs upwards fails to link. Shared by the program's build and the
# fuzz harnesses' build (fuzz/), which compiles the same libraries with its own flags.
get_filename_component(VANTRI_CORE_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/core ABSOLUTE)

function(vantri_core_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${VANTRI_CORE_DIR}/${name}/*.cpp
         ${VANTRI_CORE_DIR}/${name}/*.h)
    add_library(vantri_${name} STATIC ${sources})
    target_include_directories(vantri_${name} PUBLIC ${VANTRI_CORE_DIR})
    target_link_libraries(vantri_${name} PUBLIC Qt6::Core ${ARGN})
endfunction()

# Defines every core library: vantri_settings ... vantri_run, the interface library
# vantri_core (everything up to the conversion run) and the upper subsystems, whose
# library names are listed in VANTRI_UPPER_LIBRARIES. Needs Qt6 Core and Network.
macro(vantri_core_libraries)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
    vantri_core_library(settings)
    vantri_core_library(external)
    target_link_libraries(vantri_external PRIVATE ${CMAKE_DL_LIBS})
    vantri_core_library(logs)
    target_link_libraries(vantri_logs PRIVATE PkgConfig::LIBZIP)
    vantri_core_library(app vantri_settings vantri_external vantri_logs)
    # Desktop notifications and the sleep inhibitor speak D-Bus when QtDBus is there
    # (it needs Qt Core only); without it they fall back to the command-line tools.
    find_package(Qt6 QUIET COMPONENTS DBus)
    # Private to the files that speak it, so the other libraries' flags stay as they are.
    if(TARGET Qt6::DBus)
        target_link_libraries(vantri_app PRIVATE Qt6::DBus)
        target_compile_definitions(vantri_app PRIVATE VANTRI_HAVE_QTDBUS)
    endif()
    # One window per user: later starts hand their files over a local socket.
    target_link_libraries(vantri_app PUBLIC Qt6::Network)
    vantri_core_library(media vantri_app)
    vantri_core_library(encode vantri_media)
    vantri_core_library(run vantri_encode)
    if(TARGET Qt6::DBus)
        target_link_libraries(vantri_run PRIVATE Qt6::DBus)
        target_compile_definitions(vantri_run PRIVATE VANTRI_HAVE_QTDBUS)
    endif()
    # Everything up to the conversion run, for the upper subsystems, windows and tests.
    add_library(vantri_core INTERFACE)
    target_link_libraries(vantri_core INTERFACE vantri_run)
    # Each upper subsystem: src/core/<name>/CMakeLists.txt defines vantri_<name>.
    set(VANTRI_UPPER_LIBRARIES)
    foreach(sub download dvd player tools update workbench)
        if(EXISTS ${VANTRI_CORE_DIR}/${sub}/CMakeLists.txt)
            add_subdirectory(${VANTRI_CORE_DIR}/${sub} ${CMAKE_BINARY_DIR}/src/core/${sub})
            list(APPEND VANTRI_UPPER_LIBRARIES vantri_${sub})
        endif()
    endforeach()
endmacro()
