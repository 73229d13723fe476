# The Debian package: `cpack -G DEB` in the build folder makes
# vantri_<version>_<arch>.deb from the install rules (cmake/install.cmake). Library
# dependencies come from dpkg-shlibdeps; the programs Vantri runs and the library it
# loads at start (MediaInfo) are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantri)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantri developers")
set(CPACK_PACKAGE_CONTACT "Vantri developers <vantri@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media workbench: batch conversion, downloads and DVD ripping")
set(CPACK_PACKAGE_DESCRIPTION
    "Vantri converts video and audio files in batches with FFmpeg and MEncoder in\n"
    "up to sixteen parallel worker slots, downloads videos from web pages with\n"
    "yt-dlp, rips DVD-Video folders, previews media in an embedded MPlayer with a\n"
    "trim editor, and offers small tools: video to animated GIF, watermark and\n"
    "dubbing.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vantri.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, mplayer, mencoder, yt-dlp, imagemagick, libmediainfo0v5")
# Opening links and folders, the file manager's selection, the completion sound.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, dbus-bin, pulseaudio-utils | pipewire-bin | alsa-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
