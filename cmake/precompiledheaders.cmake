# Precompiled Qt headers. The static libraries share one (built with -fPIC); the test programs share
# another, built by a small program of their own because executables are compiled with -fPIE.
option(STOCKDESK_PCH "Build with precompiled Qt headers" ON)
set(SD_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(sd_library_pch)
  if(NOT STOCKDESK_PCH)
    return()
  endif()
  target_precompile_headers(sd_data PRIVATE ${SD_PCH_DIR}/qtcore_pch.h)
  target_precompile_headers(sd_booksets PRIVATE ${SD_PCH_DIR}/qtwidgets_pch.h)
  foreach(t sd_shell sd_masterdata sd_documents sd_warehouse sd_reports sd_monthend sd_labels sd_maintenance)
    if(TARGET ${t})
      target_precompile_headers(${t} REUSE_FROM sd_booksets)
    endif()
  endforeach()
endfunction()

# The owner of the test programs' header (call once, where sd_testsupport exists).
function(sd_test_pch_owner)
  if(NOT STOCKDESK_PCH)
    return()
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/sd_testpch.cpp "int main() { return 0; }\n")
  add_executable(sd_testpch ${CMAKE_CURRENT_BINARY_DIR}/sd_testpch.cpp)
  # Not Qt6::Test: its per-directory definitions would make the header unusable for every other test.
  target_link_libraries(sd_testpch PRIVATE sd_data Qt6::Widgets)
  target_precompile_headers(sd_testpch PRIVATE ${SD_PCH_DIR}/qtwidgets_pch.h)
endfunction()

function(sd_test_pch target)
  if(STOCKDESK_PCH AND TARGET sd_testpch)
    target_precompile_headers(${target} REUSE_FROM sd_testpch)
  endif()
endfunction()
