# Build helpers shared by every subsystem folder, the tests, the benchmarks and the fuzz targets.
# Sources are found by globbing so that adding a file to a subsystem needs no CMake edit.

set(ZR_QT_LIBS Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Network Qt5::Xml Qt5::Script Qt5::PrintSupport
               Qt5::Svg Qt5::WebKit Qt5::WebKitWidgets Qt5::Multimedia Qt5::MultimediaWidgets)

set(ZR_PCH_HEADERS <QtCore> <QtGui> <QtWidgets>)

# One static library per subsystem folder under src/; the executable's entry point stays out of it.
function(zr_add_subsystem name)
    set(dir ${PROJECT_SOURCE_DIR}/src/${name})
    if(NOT IS_DIRECTORY ${dir})
        return()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    set(has_cpp FALSE)
    foreach(s IN LISTS sources)
        if(s MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(NOT has_cpp)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${dir})
    # Every library may use the ones built before it; the layering check keeps the graph acyclic.
    target_link_libraries(${name} PUBLIC ${ZR_LIBRARIES} ${ZR_QT_LIBS})
    if(ZR_PCH)
        target_precompile_headers(${name} PRIVATE ${ZR_PCH_HEADERS})
    endif()
    set(ZR_LIBRARIES ${ZR_LIBRARIES} ${name} PARENT_SCOPE)
endfunction()

# The program finds its resources next to the executable (or through ZR_RESOURCES_DIR).
function(zr_copy_resources target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources $<TARGET_FILE_DIR:${target}>/resources)
endfunction()
