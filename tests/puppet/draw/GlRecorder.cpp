// Counts the OpenGL calls of the code under test: the test and bench binaries link with
// -Wl,--wrap=glX for every function below (see GlRecorder.cmake), so each call reaches
// __wrap_glX here, is counted while a recorder is active, and goes on to the real driver.

#include "GlRecorder.h"

#include <GLES2/gl2.h>

namespace puppet::test {

// Null means no recorder is alive: the wrappers then count nothing and only pass the call on. The
// pointer and the counters behind it have no lock, so a recorder belongs on the thread that makes
// the OpenGL calls.
GlRecorder* GlRecorder::active = nullptr;

// Raises two counters that stay in step: one for the name and one for the kind, so the sum over
// the names equals total() as long as nobody writes the public members directly. To be called once
// for one OpenGL call.
void GlRecorder::note(const char* name, GlCall kind) {
    // operator[] inserts a zero entry the first time a name is seen, so the first call leaves 1.
    // The key is a std::string, which means names are compared by content and not by pointer.
    ++calls[name];
    // The array has int(GlCall::Count) slots, so kind must be one of the real kinds; passing Count
    // itself would write one past the end.
    ++byKind[int(kind)];
}

}  // namespace puppet::test

using puppet::test::GlCall;
using puppet::test::GlRecorder;

extern "C" {

// With --wrap the linker resolves a reference to __real_glX to the driver's own glX. The GL
// headers do not declare these names, so the prototypes are repeated here and must agree with
// gl2.h: under extern "C" the linker sees only the name and would accept a wrong parameter list
// without a word. Parameters are lettered by position.
void __real_glActiveTexture(GLenum a);
void __real_glAttachShader(GLuint a, GLuint b);
void __real_glBindBuffer(GLenum a, GLuint b);
void __real_glBindFramebuffer(GLenum a, GLuint b);
void __real_glBindTexture(GLenum a, GLuint b);
void __real_glBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d);
void __real_glClear(GLbitfield a);
void __real_glClearColor(GLfloat a, GLfloat b, GLfloat c, GLfloat d);
void __real_glColorMask(GLboolean a, GLboolean b, GLboolean c, GLboolean d);
void __real_glCompileShader(GLuint a);
GLuint __real_glCreateProgram();
GLuint __real_glCreateShader(GLenum a);
void __real_glDeleteFramebuffers(GLsizei a, const GLuint* b);
void __real_glDeleteProgram(GLuint a);
void __real_glDeleteShader(GLuint a);
void __real_glDeleteTextures(GLsizei a, const GLuint* b);
void __real_glDetachShader(GLuint a, GLuint b);
void __real_glDisable(GLenum a);
void __real_glDisableVertexAttribArray(GLuint a);
void __real_glDrawElements(GLenum a, GLsizei b, GLenum c, const void* d);
void __real_glEnable(GLenum a);
void __real_glEnableVertexAttribArray(GLuint a);
void __real_glFramebufferTexture2D(GLenum a, GLenum b, GLenum c, GLuint d, GLint e);
void __real_glFrontFace(GLenum a);
void __real_glGenFramebuffers(GLsizei a, GLuint* b);
void __real_glGenTextures(GLsizei a, GLuint* b);
GLint __real_glGetAttribLocation(GLuint a, const GLchar* b);
void __real_glGetBooleanv(GLenum a, GLboolean* b);
GLenum __real_glGetError();
void __real_glGetFloatv(GLenum a, GLfloat* b);
void __real_glGetIntegerv(GLenum a, GLint* b);
void __real_glGetProgramInfoLog(GLuint a, GLsizei b, GLsizei* c, GLchar* d);
void __real_glGetProgramiv(GLuint a, GLenum b, GLint* c);
void __real_glGetShaderInfoLog(GLuint a, GLsizei b, GLsizei* c, GLchar* d);
void __real_glGetShaderiv(GLuint a, GLenum b, GLint* c);
const GLubyte* __real_glGetString(GLenum a);
GLint __real_glGetUniformLocation(GLuint a, const GLchar* b);
void __real_glGetVertexAttribiv(GLuint a, GLenum b, GLint* c);
GLboolean __real_glIsEnabled(GLenum a);
void __real_glLinkProgram(GLuint a);
void __real_glShaderSource(GLuint a, GLsizei b, const GLchar* const* c, const GLint* d);
void __real_glTexImage2D(GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g,
                         GLenum h, const void* i);
void __real_glTexParameterf(GLenum a, GLenum b, GLfloat c);
void __real_glTexParameteri(GLenum a, GLenum b, GLint c);
void __real_glUniform1i(GLint a, GLint b);
void __real_glUniform4f(GLint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e);
void __real_glUniformMatrix4fv(GLint a, GLsizei b, GLboolean c, const GLfloat* d);
void __real_glUseProgram(GLuint a);
void __real_glValidateProgram(GLuint a);
void __real_glVertexAttribPointer(GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e,
                                  const void* f);
void __real_glViewport(GLint a, GLint b, GLsizei c, GLsizei d);

// Pattern for a new wrapper: test active, note the call under the plain GL name, then forward the
// arguments unchanged. The name is a hand-written string and must match what a test passes to
// count(), where a misspelt one simply reads as 0. The function also needs its --wrap option;
// without it the code under test is linked straight to the driver and the call goes uncounted.
void __wrap_glActiveTexture(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glActiveTexture", GlCall::State);
    __real_glActiveTexture(a);
}
// Object is the kind for calls that create, change or delete shaders, programs, textures and
// framebuffers. Attaching a shader changes the program, so it belongs here and not with State.
void __wrap_glAttachShader(GLuint a, GLuint b) {
    if (GlRecorder::active) GlRecorder::active->note("glAttachShader", GlCall::Object);
    __real_glAttachShader(a, b);
}
void __wrap_glBindBuffer(GLenum a, GLuint b) {
    if (GlRecorder::active) GlRecorder::active->note("glBindBuffer", GlCall::State);
    __real_glBindBuffer(a, b);
}
void __wrap_glBindFramebuffer(GLenum a, GLuint b) {
    if (GlRecorder::active) GlRecorder::active->note("glBindFramebuffer", GlCall::State);
    __real_glBindFramebuffer(a, b);
}
// Nothing here compares arguments, so binding the same texture twice in a row counts 2, and
// redundant binds show up in the numbers.
void __wrap_glBindTexture(GLenum a, GLuint b) {
    if (GlRecorder::active) GlRecorder::active->note("glBindTexture", GlCall::State);
    __real_glBindTexture(a, b);
}
void __wrap_glBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d) {
    if (GlRecorder::active) GlRecorder::active->note("glBlendFuncSeparate", GlCall::State);
    __real_glBlendFuncSeparate(a, b, c, d);
}
// A clear counts as Draw because it writes pixels. A frame with one glClear and three
// glDrawElements therefore has kind(GlCall::Draw) 4 but count("glDrawElements") 3.
void __wrap_glClear(GLbitfield a) {
    if (GlRecorder::active) GlRecorder::active->note("glClear", GlCall::Draw);
    __real_glClear(a);
}
void __wrap_glClearColor(GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
    if (GlRecorder::active) GlRecorder::active->note("glClearColor", GlCall::State);
    __real_glClearColor(a, b, c, d);
}
void __wrap_glColorMask(GLboolean a, GLboolean b, GLboolean c, GLboolean d) {
    if (GlRecorder::active) GlRecorder::active->note("glColorMask", GlCall::State);
    __real_glColorMask(a, b, c, d);
}
void __wrap_glCompileShader(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glCompileShader", GlCall::Object);
    __real_glCompileShader(a);
}
// The handle from the driver must reach the caller unchanged, as later calls name the program by
// it. The count goes up even if the driver returns 0 for failure.
GLuint __wrap_glCreateProgram() {
    if (GlRecorder::active) GlRecorder::active->note("glCreateProgram", GlCall::Object);
    return __real_glCreateProgram();
}
GLuint __wrap_glCreateShader(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glCreateShader", GlCall::Object);
    return __real_glCreateShader(a);
}
// One call adds one, however many names it covers: glDeleteFramebuffers(3, ids) raises the count
// by 1, so the counts cannot be read as numbers of deleted objects.
void __wrap_glDeleteFramebuffers(GLsizei a, const GLuint* b) {
    if (GlRecorder::active) GlRecorder::active->note("glDeleteFramebuffers", GlCall::Object);
    __real_glDeleteFramebuffers(a, b);
}
void __wrap_glDeleteProgram(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glDeleteProgram", GlCall::Object);
    __real_glDeleteProgram(a);
}
void __wrap_glDeleteShader(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glDeleteShader", GlCall::Object);
    __real_glDeleteShader(a);
}
void __wrap_glDeleteTextures(GLsizei a, const GLuint* b) {
    if (GlRecorder::active) GlRecorder::active->note("glDeleteTextures", GlCall::Object);
    __real_glDeleteTextures(a, b);
}
void __wrap_glDetachShader(GLuint a, GLuint b) {
    if (GlRecorder::active) GlRecorder::active->note("glDetachShader", GlCall::Object);
    __real_glDetachShader(a, b);
}
// glEnable and glDisable have separate names but share a kind, so switching a capability on and
// off again adds 2 to State and 1 to either name.
void __wrap_glDisable(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glDisable", GlCall::State);
    __real_glDisable(a);
}
void __wrap_glDisableVertexAttribArray(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glDisableVertexAttribArray", GlCall::State);
    __real_glDisableVertexAttribArray(a);
}
// Counts draw calls, not geometry: 6 indices or 6000 both add 1.
void __wrap_glDrawElements(GLenum a, GLsizei b, GLenum c, const void* d) {
    if (GlRecorder::active) GlRecorder::active->note("glDrawElements", GlCall::Draw);
    __real_glDrawElements(a, b, c, d);
}
void __wrap_glEnable(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glEnable", GlCall::State);
    __real_glEnable(a);
}
void __wrap_glEnableVertexAttribArray(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glEnableVertexAttribArray", GlCall::State);
    __real_glEnableVertexAttribArray(a);
}
// Changes an attachment of the framebuffer that is bound, so it is Object, while binding that
// framebuffer is State.
void __wrap_glFramebufferTexture2D(GLenum a, GLenum b, GLenum c, GLuint d, GLint e) {
    if (GlRecorder::active) GlRecorder::active->note("glFramebufferTexture2D", GlCall::Object);
    __real_glFramebufferTexture2D(a, b, c, d, e);
}
void __wrap_glFrontFace(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glFrontFace", GlCall::State);
    __real_glFrontFace(a);
}
void __wrap_glGenFramebuffers(GLsizei a, GLuint* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGenFramebuffers", GlCall::Object);
    __real_glGenFramebuffers(a, b);
}
void __wrap_glGenTextures(GLsizei a, GLuint* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGenTextures", GlCall::Object);
    __real_glGenTextures(a, b);
}
// The result is passed through as it is, including the -1 that GL returns for a name that is not
// an active attribute.
GLint __wrap_glGetAttribLocation(GLuint a, const GLchar* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGetAttribLocation", GlCall::Query);
    return __real_glGetAttribLocation(a, b);
}
void __wrap_glGetBooleanv(GLenum a, GLboolean* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGetBooleanv", GlCall::Query);
    __real_glGetBooleanv(a, b);
}
// Reading the error also clears it in GL, so the driver must be asked exactly once and its answer
// returned; a second call here would swallow the error. Counting makes no GL call and leaves the
// error state as it was.
GLenum __wrap_glGetError() {
    if (GlRecorder::active) GlRecorder::active->note("glGetError", GlCall::Query);
    return __real_glGetError();
}
void __wrap_glGetFloatv(GLenum a, GLfloat* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGetFloatv", GlCall::Query);
    __real_glGetFloatv(a, b);
}
void __wrap_glGetIntegerv(GLenum a, GLint* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGetIntegerv", GlCall::Query);
    __real_glGetIntegerv(a, b);
}
void __wrap_glGetProgramInfoLog(GLuint a, GLsizei b, GLsizei* c, GLchar* d) {
    if (GlRecorder::active) GlRecorder::active->note("glGetProgramInfoLog", GlCall::Query);
    __real_glGetProgramInfoLog(a, b, c, d);
}
void __wrap_glGetProgramiv(GLuint a, GLenum b, GLint* c) {
    if (GlRecorder::active) GlRecorder::active->note("glGetProgramiv", GlCall::Query);
    __real_glGetProgramiv(a, b, c);
}
void __wrap_glGetShaderInfoLog(GLuint a, GLsizei b, GLsizei* c, GLchar* d) {
    if (GlRecorder::active) GlRecorder::active->note("glGetShaderInfoLog", GlCall::Query);
    __real_glGetShaderInfoLog(a, b, c, d);
}
void __wrap_glGetShaderiv(GLuint a, GLenum b, GLint* c) {
    if (GlRecorder::active) GlRecorder::active->note("glGetShaderiv", GlCall::Query);
    __real_glGetShaderiv(a, b, c);
}
const GLubyte* __wrap_glGetString(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glGetString", GlCall::Query);
    return __real_glGetString(a);
}
GLint __wrap_glGetUniformLocation(GLuint a, const GLchar* b) {
    if (GlRecorder::active) GlRecorder::active->note("glGetUniformLocation", GlCall::Query);
    return __real_glGetUniformLocation(a, b);
}
void __wrap_glGetVertexAttribiv(GLuint a, GLenum b, GLint* c) {
    if (GlRecorder::active) GlRecorder::active->note("glGetVertexAttribiv", GlCall::Query);
    __real_glGetVertexAttribiv(a, b, c);
}
GLboolean __wrap_glIsEnabled(GLenum a) {
    if (GlRecorder::active) GlRecorder::active->note("glIsEnabled", GlCall::Query);
    return __real_glIsEnabled(a);
}
void __wrap_glLinkProgram(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glLinkProgram", GlCall::Object);
    __real_glLinkProgram(a);
}
void __wrap_glShaderSource(GLuint a, GLsizei b, const GLchar* const* c, const GLint* d) {
    if (GlRecorder::active) GlRecorder::active->note("glShaderSource", GlCall::Object);
    __real_glShaderSource(a, b, c, d);
}
// Adds 1 whatever the size of the picture; a null pixel pointer, which reserves storage without
// filling it, counts the same.
void __wrap_glTexImage2D(GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g,
                         GLenum h, const void* i) {
    if (GlRecorder::active) GlRecorder::active->note("glTexImage2D", GlCall::Object);
    __real_glTexImage2D(a, b, c, d, e, f, g, h, i);
}
// Counted as State although it changes the bound texture. Setting up a texture with one
// glGenTextures, one glBindTexture, one glTexImage2D and two glTexParameteri calls gives Object 2
// and State 3.
void __wrap_glTexParameterf(GLenum a, GLenum b, GLfloat c) {
    if (GlRecorder::active) GlRecorder::active->note("glTexParameterf", GlCall::State);
    __real_glTexParameterf(a, b, c);
}
void __wrap_glTexParameteri(GLenum a, GLenum b, GLint c) {
    if (GlRecorder::active) GlRecorder::active->note("glTexParameteri", GlCall::State);
    __real_glTexParameteri(a, b, c);
}
void __wrap_glUniform1i(GLint a, GLint b) {
    if (GlRecorder::active) GlRecorder::active->note("glUniform1i", GlCall::Uniform);
    __real_glUniform1i(a, b);
}
void __wrap_glUniform4f(GLint a, GLfloat b, GLfloat c, GLfloat d, GLfloat e) {
    if (GlRecorder::active) GlRecorder::active->note("glUniform4f", GlCall::Uniform);
    __real_glUniform4f(a, b, c, d, e);
}
// An array of several matrices sent in one call still adds only 1.
void __wrap_glUniformMatrix4fv(GLint a, GLsizei b, GLboolean c, const GLfloat* d) {
    if (GlRecorder::active) GlRecorder::active->note("glUniformMatrix4fv", GlCall::Uniform);
    __real_glUniformMatrix4fv(a, b, c, d);
}
void __wrap_glUseProgram(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glUseProgram", GlCall::State);
    __real_glUseProgram(a);
}
// Validation stores its result in the program, so it is Object; reading that result with
// glGetProgramiv is counted apart as Query.
void __wrap_glValidateProgram(GLuint a) {
    if (GlRecorder::active) GlRecorder::active->note("glValidateProgram", GlCall::Object);
    __real_glValidateProgram(a);
}
// The only call noted as Attribute, since switching the arrays on and off is State. Setting up two
// attributes with one pointer and one enable each gives Attribute 2 and State 2.
void __wrap_glVertexAttribPointer(GLuint a, GLint b, GLenum c, GLboolean d, GLsizei e,
                                  const void* f) {
    if (GlRecorder::active) GlRecorder::active->note("glVertexAttribPointer", GlCall::Attribute);
    __real_glVertexAttribPointer(a, b, c, d, e, f);
}
void __wrap_glViewport(GLint a, GLint b, GLsizei c, GLsizei d) {
    if (GlRecorder::active) GlRecorder::active->note("glViewport", GlCall::State);
    __real_glViewport(a, b, c, d);
}
}  // extern "C"
