# Renders the window's drawing as an .ico (RENDER ico OUT) and compares it
# with the one the Windows build takes (KEPT): run
#   render_icon ico packaging/dupereap.ico
# after a change of the drawing.
execute_process(COMMAND ${RENDER} ico ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "render_icon ico failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${KEPT}
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${KEPT} is not the window's drawing: render it again "
          "with `render_icon ico ${KEPT}`")
endif()
