# Run by cpack before it packs: every file and the archive members take the
# time of the last commit (SOURCE_DATE_EPOCH, which CPack's DEB generator
# honours), so two packages of the same commit are the same bytes. A source
# tree without git history takes the date of the changelog's first entry, as
# Debian's own builds do; a SOURCE_DATE_EPOCH already set wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_HERD_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE herd_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE herd_git_failed ERROR_QUIET)
  if(herd_git_failed OR NOT herd_epoch MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_HERD_SOURCE_DIR}/data/changelog" herd_signature REGEX "^ -- ")
    list(GET herd_signature 0 herd_signature)
    string(REGEX REPLACE "^ -- .*>  " "" herd_date "${herd_signature}")
    execute_process(COMMAND date -u -d "${herd_date}" +%s
                    OUTPUT_VARIABLE herd_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${herd_epoch}")
endif()
