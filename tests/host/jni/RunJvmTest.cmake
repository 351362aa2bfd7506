# Runs JniHostTest in a JVM with JNI checking on, in a fresh data folder, and checks what the
# library logged: the application object's one line at load and the picked path.
file(REMOVE_RECURSE ${DATA_DIR})
set(sanitizer_env)
if(PRELOAD)
  set(sanitizer_env "LD_PRELOAD=${PRELOAD}"
      "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:abort_on_error=1")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env KIRARU_DATA_DIR=${DATA_DIR} KIRARU_DEBUG=1 ${sanitizer_env}
          ${JAVA} -Xcheck:jni -cp ${CLASSES} org.kiraru.alarm.test.JniHostTest ${HOST_CLASS} ${LIB} ${TEST_LIB}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc TIMEOUT 120)
message("${out}")
message("${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "JniHostTest failed (${rc})")
endif()
# -Xcheck:jni reports misuse (a call with an exception pending, a leaked local frame) as warnings.
if("${out}${err}" MATCHES "WARNING in native method|FATAL ERROR in native method")
  message(FATAL_ERROR "the JVM's JNI checks found misuse")
endif()
string(REGEX MATCHALL "application created for host class ${HOST_CLASS}" created "${err}")
list(LENGTH created created_count)
if(NOT created_count EQUAL 1)
  message(FATAL_ERROR "expected one line from JNI_OnLoad, got ${created_count}")
endif()
if(NOT err MATCHES "/home/ユーザー/Pictures/ねこ🐱.png")
  message(FATAL_ERROR "the picked path was not logged")
endif()
