# cmake -DSRC=... -DDST=... -P CopyIfMissing.cmake: a user's database beside the program is never replaced.
if(NOT EXISTS "${DST}")
    file(COPY_FILE "${SRC}" "${DST}")
endif()
