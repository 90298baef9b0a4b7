# Run by cpack before it packs: every file and the archive members take the
# date of the changelog's first entry (SOURCE_DATE_EPOCH, which CPack's DEB
# generator honours), as Debian's own builds do. One source, whether the tree
# has its git history or not, so two packages of the same sources are the
# same bytes; a SOURCE_DATE_EPOCH already set wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  file(STRINGS "${CPACK_HERD_SOURCE_DIR}/data/changelog" herd_signature REGEX "^ -- ")
  list(GET herd_signature 0 herd_signature)
  string(REGEX REPLACE "^ -- .*>  " "" herd_date "${herd_signature}")
  execute_process(COMMAND date -u -d "${herd_date}" +%s
                  OUTPUT_VARIABLE herd_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(ENV{SOURCE_DATE_EPOCH} "${herd_epoch}")
endif()
