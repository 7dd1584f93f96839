# Unity builds: each library (and the bench program) compiles its sources in a few large batches, which saves
# most of the repeated header and precompiled-header work of a fresh build. -DSTOCKDESK_UNITY=OFF gives one object per
# source again, for quicker edit-compile cycles.
option(STOCKDESK_UNITY "Compile each library's sources in batches" ON)

# A source with a file-scope using-directive would leak it into the sources batched after it: such a
# source is compiled on its own.
function(sd_unity target)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    if(NOT EXISTS ${src})
      continue() # generated during the build
    endif()
    file(STRINGS ${src} directives REGEX "^using namespace ")
    if(directives)
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
endfunction()

function(sd_library_unity)
  if(NOT STOCKDESK_UNITY)
    return()
  endif()
  foreach(t sd_data sd_codecs sd_pinyin sd_booksets sd_shell sd_masterdata sd_documents sd_warehouse sd_reports
            sd_monthend sd_labels sd_maintenance sd_demo stockdesk-bench)
    if(TARGET ${t})
      sd_unity(${t})
    endif()
  endforeach()
endfunction()
