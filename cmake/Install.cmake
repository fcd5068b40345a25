# Installing like a desktop application: the program, its desktop entry, its
# icons in the hicolor theme and its AppStream metainfo, each in its standard
# place under the prefix; and a Debian package of the same.
include(GNUInstallDirs)

install(TARGETS orlanview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_SOURCE_DIR}/assets/orlanview.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The art comes as hicolor/<N>x<N>/apps/orlanview.png and
# hicolor/scalable/apps/orlanview.svg; a tree without it installs without icons.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        OPTIONAL
        FILES_MATCHING PATTERN "orlanview.png" PATTERN "orlanview.svg")

# The metainfo carries the version and the home page of this build. The date
# honours SOURCE_DATE_EPOCH, so a reproducible build gets a fixed one.
string(TIMESTAMP OV_RELEASE_DATE "%Y-%m-%d" UTC)
set(OV_METAINFO ${CMAKE_BINARY_DIR}/share/metainfo/org.orlanview.OrlanView.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/assets/org.orlanview.OrlanView.metainfo.xml ${OV_METAINFO}
               @ONLY)
install(FILES ${OV_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# cpack -G DEB: the dependencies are the Debian packages of the libraries the
# program links, as dpkg-shlibdeps finds them.
set(OV_PACKAGE_MAINTAINER "The Orlan View developers <packages@${OV_WEB_HOST}>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlanview)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orlan View developers")
set(CPACK_PACKAGE_CONTACT ${OV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop video player for Flash Video files and streams")
set(CPACK_PACKAGE_DESCRIPTION
    "Orlan View plays .flv files and FLV streams over HTTP in a skinned window, with a playlist, a history, favorites, an information window and snapshots.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://${OV_WEB_HOST}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engine opens FFmpeg's libraries itself (the tempo filter's only when
# speed first changes), so no link records them for dpkg-shlibdeps to find.
# Debian names each package after its library's major version, which is
# also the one the engine asks the loader for.
set(OV_FFMPEG_PACKAGES)
foreach(lib libavformat libavcodec libavutil libswscale libswresample)
  string(REGEX MATCH "^[0-9]+" major "${FFMPEG_${lib}_VERSION}")
  if(NOT major)
    message(FATAL_ERROR "pkg-config gave no version of ${lib}")
  endif()
  list(APPEND OV_FFMPEG_PACKAGES "${lib}${major}")
endforeach()
string(REGEX MATCH "^[0-9]+" OV_AVFILTER_MAJOR "${AVFILTER_VERSION}")
list(APPEND OV_FFMPEG_PACKAGES "libavfilter${OV_AVFILTER_MAJOR}")
list(JOIN OV_FFMPEG_PACKAGES ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Qt finds its Wayland platform through a plugin no library links.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
