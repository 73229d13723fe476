# Lays out the installation folder beside the built executable:
# links to the system tools by absolute path, the profiles, the icon,
# the completion sound and the scrambled branding file.

set(VANTRI_TOOL_LINKS
    "FFmpeg/ffmpeg=/usr/bin/ffmpeg"
    "MEncoder/mencoder=/usr/bin/mencoder"
    "MEncoder/mplayer=/usr/bin/mplayer"
    "convert=/usr/bin/convert")

set(VANTRI_LAYOUT_STAMPS)
foreach(link ${VANTRI_TOOL_LINKS})
    string(REPLACE "=" ";" parts ${link})
    list(GET parts 0 rel)
    list(GET parts 1 target)
    get_filename_component(dir ${VANTRI_INSTALL_DIR}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${target} ${VANTRI_INSTALL_DIR}/${rel} SYMBOLIC)
endforeach()

file(GLOB VANTRI_PROFILE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Profiles/*.pdo)
set(VANTRI_PROFILE_OUTPUTS)
foreach(pdo ${VANTRI_PROFILE_FILES})
    get_filename_component(name ${pdo} NAME)
    add_custom_command(OUTPUT ${VANTRI_INSTALL_DIR}/Profiles/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTRI_INSTALL_DIR}/Profiles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${pdo} ${VANTRI_INSTALL_DIR}/Profiles/${name}
        DEPENDS ${pdo} VERBATIM)
    list(APPEND VANTRI_PROFILE_OUTPUTS ${VANTRI_INSTALL_DIR}/Profiles/${name})
endforeach()

foreach(res icon.png done.wav)
    add_custom_command(OUTPUT ${VANTRI_INSTALL_DIR}/${res}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/${res} ${VANTRI_INSTALL_DIR}/${res}
        DEPENDS ${CMAKE_SOURCE_DIR}/resources/${res} VERBATIM)
    list(APPEND VANTRI_PROFILE_OUTPUTS ${VANTRI_INSTALL_DIR}/${res})
endforeach()

add_custom_command(OUTPUT ${VANTRI_INSTALL_DIR}/vantri.dll
    COMMAND brandingwriter ${CMAKE_SOURCE_DIR}/resources/branding.ini ${VANTRI_INSTALL_DIR}/vantri.dll
    DEPENDS brandingwriter ${CMAKE_SOURCE_DIR}/resources/branding.ini VERBATIM)

add_custom_target(vantri_layout ALL DEPENDS ${VANTRI_PROFILE_OUTPUTS} ${VANTRI_INSTALL_DIR}/vantri.dll)
add_dependencies(vantri vantri_layout)
