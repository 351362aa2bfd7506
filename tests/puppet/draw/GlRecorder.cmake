# Links a test or bench binary so that its OpenGL calls pass through GlRecorder (the real
# driver still runs every one). Usage: include() this file, then puppet_gl_recorder(target).
set(PUPPET_GL_RECORDER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(PUPPET_GL_WRAPPED
  glActiveTexture
  glAttachShader
  glBindBuffer
  glBindFramebuffer
  glBindTexture
  glBlendFuncSeparate
  glClear
  glClearColor
  glColorMask
  glCompileShader
  glCreateProgram
  glCreateShader
  glDeleteFramebuffers
  glDeleteProgram
  glDeleteShader
  glDeleteTextures
  glDetachShader
  glDisable
  glDisableVertexAttribArray
  glDrawElements
  glEnable
  glEnableVertexAttribArray
  glFramebufferTexture2D
  glFrontFace
  glGenFramebuffers
  glGenTextures
  glGetAttribLocation
  glGetBooleanv
  glGetError
  glGetFloatv
  glGetIntegerv
  glGetProgramInfoLog
  glGetProgramiv
  glGetShaderInfoLog
  glGetShaderiv
  glGetString
  glGetUniformLocation
  glGetVertexAttribiv
  glIsEnabled
  glLinkProgram
  glShaderSource
  glTexImage2D
  glTexParameterf
  glTexParameteri
  glUniform1i
  glUniform4f
  glUniformMatrix4fv
  glUseProgram
  glValidateProgram
  glVertexAttribPointer
  glViewport)
function(puppet_gl_recorder target)
  target_sources(${target} PRIVATE ${PUPPET_GL_RECORDER_DIR}/GlRecorder.cpp)
  target_include_directories(${target} PRIVATE ${PUPPET_GL_RECORDER_DIR})
  foreach(fn ${PUPPET_GL_WRAPPED})
    target_link_options(${target} PRIVATE -Wl,--wrap=${fn})
  endforeach()
endfunction()
