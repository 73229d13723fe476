# Installation: `cmake --install build --prefix P` lays out
#   P/lib/vantri/      the program and everything it expects beside itself (the tool
#                      links, helper programs, profiles, icon, sound, branding file)
#   P/bin/vantri       a relative link to it (the program resolves the link and finds
#                      its folder)
#   P/share/...        the menu entry, hicolor icons, AppStream metadata, the manual
#                      page and the package documents.
# Nothing is written into P/lib/vantri while the program runs: per-user data lives in
# the XDG folders.

# Installing (and CPack) takes what is built and builds nothing: build the program
# and its desktop files first (cmake --build build --target vantri_desktop).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(VANTRI_APP_ID org.example.vantri)
set(VANTRI_PRIVATE_DIR lib/vantri)
set(VANTRI_DESKTOP_SOURCE ${CMAKE_SOURCE_DIR}/resources/desktop)
set(VANTRI_DESKTOP_BUILD ${CMAKE_BINARY_DIR}/desktop)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VANTRI_ICON_SIZES 16 22 24 32 48 64 128 256 512)

# ------------------------------------------------------------ generated files
# PNG icons rendered from the SVG, the manual page from --help, the changelog.
find_program(VANTRI_RSVG rsvg-convert)
find_program(VANTRI_HELP2MAN help2man)
find_program(VANTRI_GZIP gzip REQUIRED)
set(VANTRI_DESKTOP_OUTPUTS)
foreach(size ${VANTRI_ICON_SIZES})
    set(png ${VANTRI_DESKTOP_BUILD}/icons/${size}x${size}/vantri.png)
    if(VANTRI_RSVG)
        set(render ${VANTRI_RSVG} -w ${size} -h ${size} -o ${png} ${VANTRI_DESKTOP_SOURCE}/vantri.svg)
    else()
        # ImageMagick by its absolute path (another "convert" may come first on PATH).
        set(render /usr/bin/convert -background none -density 384 ${VANTRI_DESKTOP_SOURCE}/vantri.svg
                   -resize ${size}x${size} ${png})
    endif()
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTRI_DESKTOP_BUILD}/icons/${size}x${size}
        COMMAND ${render}
        DEPENDS ${VANTRI_DESKTOP_SOURCE}/vantri.svg VERBATIM)
    list(APPEND VANTRI_DESKTOP_OUTPUTS ${png})
endforeach()

add_custom_command(OUTPUT ${VANTRI_DESKTOP_BUILD}/changelog.gz
    COMMAND ${VANTRI_GZIP} -9nc ${VANTRI_DESKTOP_SOURCE}/changelog > ${VANTRI_DESKTOP_BUILD}/changelog.gz
    DEPENDS ${VANTRI_DESKTOP_SOURCE}/changelog VERBATIM)
list(APPEND VANTRI_DESKTOP_OUTPUTS ${VANTRI_DESKTOP_BUILD}/changelog.gz)

# The manual page is the --help text, formatted by help2man, with the sections of
# vantri.h2m. The program answers --help without a display.
if(VANTRI_HELP2MAN)
    add_custom_command(OUTPUT ${VANTRI_DESKTOP_BUILD}/vantri.1 ${VANTRI_DESKTOP_BUILD}/vantri.1.gz
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${VANTRI_HELP2MAN} --no-info --section=1
                --version-string=${PROJECT_VERSION} --source=Vantri --manual="User Commands"
                --include=${VANTRI_DESKTOP_SOURCE}/vantri.h2m
                --output=${VANTRI_DESKTOP_BUILD}/vantri.1 $<TARGET_FILE:vantri>
        COMMAND ${VANTRI_GZIP} -9nkf ${VANTRI_DESKTOP_BUILD}/vantri.1
        DEPENDS vantri ${VANTRI_DESKTOP_SOURCE}/vantri.h2m VERBATIM)
    list(APPEND VANTRI_DESKTOP_OUTPUTS ${VANTRI_DESKTOP_BUILD}/vantri.1.gz)
else()
    message(WARNING "help2man not found: the manual page is not built (scripts/setup.sh installs it)")
endif()
add_custom_target(vantri_desktop ALL DEPENDS ${VANTRI_DESKTOP_OUTPUTS})

# ------------------------------------------------------------------ the program
install(TARGETS vantri renametool dvdrenametool mp4box RUNTIME DESTINATION ${VANTRI_PRIVATE_DIR})
install(TARGETS youtubedl RUNTIME DESTINATION ${VANTRI_PRIVATE_DIR}/youtube-dl)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Profiles DESTINATION ${VANTRI_PRIVATE_DIR}
        FILES_MATCHING PATTERN "*.pdo")
install(FILES ${CMAKE_SOURCE_DIR}/resources/icon.png ${CMAKE_SOURCE_DIR}/resources/done.wav
              ${VANTRI_INSTALL_DIR}/vantri.dll
        DESTINATION ${VANTRI_PRIVATE_DIR})

# The tool links of the layout (VANTRI_TOOL_LINKS) and P/bin/vantri. A link to a
# system tool inside the prefix (a /usr installation) is relative, as Debian wants;
# with any other prefix it keeps the tool's absolute path.
install(CODE "
    cmake_path(SET prefix NORMALIZE \"\${CMAKE_INSTALL_PREFIX}/\")
    foreach(link ${VANTRI_TOOL_LINKS} \"../../bin/vantri=\${prefix}${VANTRI_PRIVATE_DIR}/vantri\")
        string(REPLACE \"=\" \";\" parts \"\${link}\")
        list(GET parts 0 rel)
        list(GET parts 1 target)
        cmake_path(SET installed NORMALIZE \"\${prefix}${VANTRI_PRIVATE_DIR}/\${rel}\")
        cmake_path(GET installed PARENT_PATH linkdir)
        string(FIND \"\${target}\" \"\${prefix}\" at)
        if(at EQUAL 0)
            file(RELATIVE_PATH target \"\${linkdir}\" \"\${target}\")
        endif()
        set(path \"\$ENV{DESTDIR}\${installed}\")
        message(STATUS \"Installing link: \${path} -> \${target}\")
        file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${linkdir}\")
        file(REMOVE \"\${path}\")
        file(CREATE_LINK \"\${target}\" \"\${path}\" SYMBOLIC)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${path}\")
    endforeach()
")

# ------------------------------------------------------------ desktop integration
install(FILES ${VANTRI_DESKTOP_SOURCE}/${VANTRI_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${VANTRI_DESKTOP_SOURCE}/${VANTRI_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${VANTRI_DESKTOP_SOURCE}/vantri.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size ${VANTRI_ICON_SIZES})
    install(FILES ${VANTRI_DESKTOP_BUILD}/icons/${size}x${size}/vantri.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
if(VANTRI_HELP2MAN)
    install(FILES ${VANTRI_DESKTOP_BUILD}/vantri.1.gz DESTINATION share/man/man1)
endif()
install(FILES ${VANTRI_DESKTOP_SOURCE}/copyright ${VANTRI_DESKTOP_BUILD}/changelog.gz
        DESTINATION share/doc/vantri)
