// The OpenGL entry points the back end uses, resolved once through one
// table. Every OpenGL call of the back end goes through NGLGL(), so a test
// can put a recording table in its place (NGLOpenGLRecorder) and read back
// which calls were sent, in order, with their integer arguments.
//
// The table of the current thread's context is installed with
// NGLOpenGLInstallFunctions; a loader answering null for an entry point
// leaves it null, and calling it is a broken set-up.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// X(return type, name, parameter list, argument list)
#define NGL_OPENGL_FUNCTIONS(X)                                                                                  \
    X(void, glEnable, (GLenum cap), (cap))                                                                       \
    X(void, glDisable, (GLenum cap), (cap))                                                                      \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                            \
    X(void, glClear, (GLbitfield mask), (mask))                                                                  \
    X(void, glDepthMask, (GLboolean flag), (flag))                                                               \
    X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                  \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p),                 \
      (x, y, w, h, f, t, p))                                                                                     \
    X(void, glLineWidth, (GLfloat w), (w))                                                                       \
    X(void, glBlendFunc, (GLenum s, GLenum d), (s, d))                                                           \
    X(void, glBlendFuncSeparate, (GLenum sc, GLenum dc, GLenum sa, GLenum da), (sc, dc, sa, da))                 \
    X(void, glFrontFace, (GLenum mode), (mode))                                                                  \
    X(void, glGetIntegerv, (GLenum pname, GLint * data), (pname, data))                                          \
    X(const GLubyte*, glGetString, (GLenum name), (name))                                                        \
    X(void, glPolygonOffset, (GLfloat f, GLfloat u), (f, u))                                                     \
    X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                                   \
    X(void, glStencilFunc, (GLenum f, GLint r, GLuint m), (f, r, m))                                             \
    X(void, glStencilOp, (GLenum a, GLenum b, GLenum c), (a, b, c))                                              \
    X(void, glStencilMask, (GLuint m), (m))                                                                      \
    X(void, glClearStencil, (GLint s), (s))                                                                      \
    X(void, glFinish, (), ())                                                                                    \
    X(GLenum, glGetError, (), ())                                                                                \
    X(void, glGenBuffers, (GLsizei n, GLuint * b), (n, b))                                                       \
    X(void, glDeleteBuffers, (GLsizei n, const GLuint* b), (n, b))                                               \
    X(void, glBindBuffer, (GLenum t, GLuint b), (t, b))                                                          \
    X(void, glBufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))                       \
    X(void, glBufferSubData, (GLenum t, GLintptr o, GLsizeiptr s, const void* d), (t, o, s, d))                  \
    X(void, glDrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))                                             \
    X(void, glDrawElements, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))                        \
    X(void, glGenFramebuffers, (GLsizei n, GLuint * f), (n, f))                                                  \
    X(void, glDeleteFramebuffers, (GLsizei n, const GLuint* f), (n, f))                                          \
    X(void, glBindFramebuffer, (GLenum t, GLuint f), (t, f))                                                     \
    X(GLenum, glCheckFramebufferStatus, (GLenum t), (t))                                                         \
    X(void, glFramebufferTexture2D, (GLenum t, GLenum a, GLenum tt, GLuint tex, GLint l), (t, a, tt, tex, l))    \
    X(void, glGenRenderbuffers, (GLsizei n, GLuint * r), (n, r))                                                 \
    X(void, glDeleteRenderbuffers, (GLsizei n, const GLuint* r), (n, r))                                         \
    X(void, glBindRenderbuffer, (GLenum t, GLuint r), (t, r))                                                    \
    X(void, glRenderbufferStorage, (GLenum t, GLenum f, GLsizei w, GLsizei h), (t, f, w, h))                     \
    X(void, glFramebufferRenderbuffer, (GLenum t, GLenum a, GLenum rt, GLuint r), (t, a, rt, r))                 \
    X(void, glGenTextures, (GLsizei n, GLuint * t), (n, t))                                                      \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* t), (n, t))                                              \
    X(void, glBindTexture, (GLenum t, GLuint tex), (t, tex))                                                     \
    X(void, glTexParameteri, (GLenum t, GLenum p, GLint v), (t, p, v))                                           \
    X(void, glPixelStorei, (GLenum p, GLint v), (p, v))                                                          \
    X(void, glTexImage2D,                                                                                        \
      (GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty, const void* p),           \
      (t, l, i, w, h, b, f, ty, p))                                                                              \
    X(void, glTexSubImage2D,                                                                                     \
      (GLenum t, GLint l, GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum ty, const void* p),           \
      (t, l, x, y, w, h, f, ty, p))                                                                              \
    X(void, glActiveTexture, (GLenum unit), (unit))                                                              \
    X(GLuint, glCreateProgram, (), ())                                                                           \
    X(void, glDeleteProgram, (GLuint p), (p))                                                                    \
    X(GLuint, glCreateShader, (GLenum t), (t))                                                                   \
    X(void, glDeleteShader, (GLuint s), (s))                                                                     \
    X(void, glShaderSource, (GLuint s, GLsizei n, const GLchar* const* str, const GLint* len), (s, n, str, len)) \
    X(void, glCompileShader, (GLuint s), (s))                                                                    \
    X(void, glGetShaderiv, (GLuint s, GLenum p, GLint * v), (s, p, v))                                           \
    X(void, glGetShaderInfoLog, (GLuint s, GLsizei n, GLsizei * l, GLchar * log), (s, n, l, log))                \
    X(void, glAttachShader, (GLuint p, GLuint s), (p, s))                                                        \
    X(void, glLinkProgram, (GLuint p), (p))                                                                      \
    X(void, glValidateProgram, (GLuint p), (p))                                                                  \
    X(void, glGetProgramiv, (GLuint p, GLenum n, GLint * v), (p, n, v))                                          \
    X(void, glGetProgramInfoLog, (GLuint p, GLsizei n, GLsizei * l, GLchar * log), (p, n, l, log))               \
    X(void, glUseProgram, (GLuint p), (p))                                                                       \
    X(GLint, glGetAttribLocation, (GLuint p, const GLchar* n), (p, n))                                           \
    X(GLint, glGetUniformLocation, (GLuint p, const GLchar* n), (p, n))                                          \
    X(void, glEnableVertexAttribArray, (GLuint i), (i))                                                          \
    X(void, glDisableVertexAttribArray, (GLuint i), (i))                                                         \
    X(void, glVertexAttribPointer, (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p),        \
      (i, s, t, n, st, p))                                                                                       \
    X(void, glUniformMatrix4fv, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v))               \
    X(void, glUniformMatrix3fv, (GLint l, GLsizei c, GLboolean t, const GLfloat* v), (l, c, t, v))               \
    X(void, glUniform4fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))                                     \
    X(void, glUniform2fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))                                     \
    X(void, glUniform1fv, (GLint l, GLsizei c, const GLfloat* v), (l, c, v))                                     \
    X(void, glUniform1i, (GLint l, GLint v), (l, v))                                                             \
    X(void, glUniform1f, (GLint l, GLfloat v), (l, v))

// One pointer per entry of the list above, in list order. Adding an X line is enough to give a new
// entry point its member here, its lookup in NGLOpenGLLoadFunctions and its logging stub. An entry
// that writes through a pointer or whose result matters also needs an override in recordingTable,
// because the generated stub writes nothing and returns 0.
struct NGLOpenGLFunctions {
// For glEnable this expands to void(*glEnable)(GLenum cap) = nullptr. The members carry the names
// of the GL functions, so a call reads NGLGL().glEnable(cap).
#define NGL_OPENGL_POINTER(ret, name, params, args) ret(*name) params = nullptr;
    NGL_OPENGL_FUNCTIONS(NGL_OPENGL_POINTER)
#undef NGL_OPENGL_POINTER
};

// The installed table (every entry null before the first install).
const NGLOpenGLFunctions& NGLGL();
// Copies the whole table over the installed one, so nulls in the argument replace working pointers
// as well. References obtained earlier from NGLGL() see the new entries, since they refer to the
// same object. A table installed while a recorder is alive takes the place of the recording one
// and is itself overwritten when that recorder is destroyed.
void NGLOpenGLInstallFunctions(const NGLOpenGLFunctions& functions);
// A table resolved by name through the window system's loader.
NGLOpenGLFunctions NGLOpenGLLoadFunctions(void* (*resolve)(const char* name));

// One recorded call: the entry point's name and its integer arguments
// (enumerations, sizes, names; floats rounded toward zero; pointers as
// their address).
struct NGLOpenGLCall {
    // Spelled as in the list above, for example "glBindTexture", which is also the spelling
    // callsTo compares with.
    std::string name;
    // In parameter order: glViewport(0, 0, 640, 480) gives 0, 0, 640, 480, and glClearColor(0.5,
    // 0, 0, 1) gives 0, 0, 0, 1. Hand-written stubs leave out output pointers and name strings, so
    // glGenTextures holds just the count and glGetAttribLocation just the program. What a pointer
    // refers to is not captured.
    std::vector<int64_t> arguments;
};

// A table that sends nothing to a driver: each call is appended to the
// recorder. Generated names count up from 1; glGetIntegerv answers the
// values set with setInteger (0 otherwise); glGetString answers the strings
// set with setString ("" otherwise); shaders compile and programs link;
// glGetAttribLocation and glGetUniformLocation answer the locations set
// with setLocation (-1 otherwise).
class NGLOpenGLRecorder {
public:
    // Installs the recording table for this recorder and remembers the
    // table it replaces; the destructor puts that one back.
    NGLOpenGLRecorder();
    // Also makes the earlier recorder current again, so recorders can be nested. They must be
    // destroyed in reverse order of creation, as scoped objects are; otherwise an outer one would
    // put back its table while the inner one is still in use.
    ~NGLOpenGLRecorder();
    // The current recorder is held by address, and the destructor restores global state. A copy
    // would restore it a second time, from its own saved table.
    NGLOpenGLRecorder(const NGLOpenGLRecorder&) = delete;
    NGLOpenGLRecorder& operator=(const NGLOpenGLRecorder&) = delete;

    // Refers to the live log, not to a snapshot: calls made later appear in it, and each may move
    // the elements, so don't hold iterators or element references across a GL call.
    const std::vector<NGLOpenGLCall>& calls() const { return m_calls; }
    // Forgets the log only. The answers set below stay, and so does the name counter: if names 1
    // and 2 were handed out before, the next one is 3. This lets a test drop the calls of its
    // set-up and examine what follows.
    void clear() { m_calls.clear(); }
    // Calls of that entry point.
    std::vector<NGLOpenGLCall> callsTo(const char* name) const;
    // Builds the filtered copy just to measure it. An entry point that was not called, or a
    // misspelled name, gives 0.
    uint64_t count(const char* name) const { return callsTo(name).size(); }

    // The answer is fixed and does not follow the recorded calls: after glBindFramebuffer the
    // binding query still gives the value set here. With GL_FRAMEBUFFER_BINDING set to 7,
    // NGLOpenGLFrameBuffer::bindTextureWithRenderBuffer ends by binding frame buffer 7 again,
    // which shows in the log. A second call for the same name replaces the first.
    void setInteger(GLenum name, GLint value) { m_integers[name] = value; }
    // Replacing a string can invalidate a pointer that glGetString returned for the same name
    // earlier, since it points into the stored text.
    void setString(GLenum name, const std::string& value) { m_strings[name] = value; }
    // Keyed by name alone: the same location is given for each program, and attributes and
    // uniforms share the one map.
    void setLocation(const std::string& name, GLint location) { m_locations[name] = location; }

    // Used by the recording entry points.
    static NGLOpenGLRecorder* current();
    // Takes the arguments by value and moves them into the log, so the vector built by the stub is
    // not copied again.
    void record(const char* name, std::vector<int64_t> arguments);
    // Counts before returning, so the first name is 1 and 0 stays free for GL's meaning of no
    // object. Buffers, textures, shaders and programs draw on the same counter, which keeps their
    // names distinct from each other within one recorder.
    GLuint nextName() { return ++m_lastName; }
    // Looks up without inserting, so a query for an unset name leaves the map as it was.
    GLint integer(GLenum name) const;
    // Never null, so a caller may read the result as a C string without a check. It belongs to the
    // recorder or to a static and must not be freed.
    const GLubyte* string(GLenum name) const;
    // A null name is looked up as the empty one. The -1 for an unknown name is what OpenGL itself
    // reports for a variable that is not active in the program.
    GLint location(const char* name) const;

private:
    // One log for all entry points, in the order of the calls, so the order between different
    // functions can be checked as well.
    std::vector<NGLOpenGLCall> m_calls;
    std::map<GLenum, GLint> m_integers;
    std::map<GLenum, std::string> m_strings;
    std::map<std::string, GLint> m_locations;
    GLuint m_lastName = 0;
    // A full copy held by value, so restoring does not depend on the replaced table still existing
    // elsewhere.
    NGLOpenGLFunctions m_previous;
    // Null for the outermost recorder; after its destruction current() gives null again.
    NGLOpenGLRecorder* m_previousRecorder = nullptr;
};
