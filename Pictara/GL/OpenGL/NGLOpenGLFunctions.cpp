/*
 * Holds the process's one table of OpenGL entry points and a second set of functions that log
 * calls instead of sending them. A back-end call reads its pointer from the installed table; while
 * a recorder lives, that pointer leads to a stub which hands name and arguments to the current
 * recorder. The stubs are generated from the same macro list as the table, and those that must
 * answer something useful are then replaced by hand.
 */
#include "NGLOpenGLFunctions.h"

#include <type_traits>

namespace {

NGLOpenGLFunctions s_functions;
NGLOpenGLRecorder* s_recorder = nullptr;

// Brings each argument to int64_t so that calls of different signatures fit one vector. A pointer
// needs its own branch, since it can't be converted to an integer by a plain cast.
template <class T> int64_t recordedValue(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return int64_t(reinterpret_cast<intptr_t>(value));
    else
        return int64_t(value);
}

template <class... Args> void recordCall(const char* name, Args... args)
{
    if (NGLOpenGLRecorder* recorder = NGLOpenGLRecorder::current())
        recorder->record(name, {recordedValue(args)...});
}

namespace recording {

// The cast of 0 suits each return type in the list: void, a number or a null pointer. One macro
// body therefore serves them all.
#define NGL_OPENGL_RECORDING(ret, name, params, args) \
    ret name params                                   \
    {                                                 \
        recordCall(#name NGL_OPENGL_COMMA_ARGS args); \
        return static_cast<ret>(0);                   \
    }
// Puts a comma before the arguments only if there are some: glEnable gives recordCall("glEnable",
// cap), glFinish gives recordCall("glFinish").
#define NGL_OPENGL_COMMA_ARGS(...) __VA_OPT__(, ) __VA_ARGS__
NGL_OPENGL_FUNCTIONS(NGL_OPENGL_RECORDING)
#undef NGL_OPENGL_RECORDING

void generate(const char* name, GLsizei n, GLuint* names)
{
    // Only the count is logged, not the address of the output array. A first request for three
    // names fills in 1, 2 and 3.
    recordCall(name, n);
    for (GLsizei i = 0; i < n; i++)
        names[i] = NGLOpenGLRecorder::current() ? NGLOpenGLRecorder::current()->nextName() : 0;
}

} // namespace recording

// Starts with the generated stub for each entry, then overrides those whose callers need a result.
// The order matters, as the assignments below replace the generic ones.
NGLOpenGLFunctions recordingTable()
{
    NGLOpenGLFunctions table;
#define NGL_OPENGL_ASSIGN(ret, name, params, args) table.name = recording::name;
    NGL_OPENGL_FUNCTIONS(NGL_OPENGL_ASSIGN)
#undef NGL_OPENGL_ASSIGN
    table.glGenBuffers = [](GLsizei n, GLuint* names) { recording::generate("glGenBuffers", n, names); };
    table.glGenFramebuffers = [](GLsizei n, GLuint* names) { recording::generate("glGenFramebuffers", n, names); };
    table.glGenRenderbuffers = [](GLsizei n, GLuint* names) { recording::generate("glGenRenderbuffers", n, names); };
    table.glGenTextures = [](GLsizei n, GLuint* names) { recording::generate("glGenTextures", n, names); };
    table.glCreateProgram = []() -> GLuint {
        recordCall("glCreateProgram");
        return NGLOpenGLRecorder::current()->nextName();
    };
    table.glCreateShader = [](GLenum type) -> GLuint {
        recordCall("glCreateShader", type);
        return NGLOpenGLRecorder::current()->nextName();
    };
    // The generated stub would leave *value unwritten. NGLOpenGLFrameBuffer, for one, starts from
    // -1 and asserts that the queried bindings are not negative.
    table.glGetIntegerv = [](GLenum name, GLint* value) {
        recordCall("glGetIntegerv", name);
        *value = NGLOpenGLRecorder::current()->integer(name);
    };
    table.glGetString = [](GLenum name) -> const GLubyte* {
        recordCall("glGetString", name);
        return NGLOpenGLRecorder::current()->string(name);
    };
    // Any query other than the compile status gives 0, so an info log is reported as having no
    // length.
    table.glGetShaderiv = [](GLuint shader, GLenum name, GLint* value) {
        recordCall("glGetShaderiv", shader, name);
        *value = name == GL_COMPILE_STATUS ? GL_TRUE : 0;
    };
    table.glGetProgramiv = [](GLuint program, GLenum name, GLint* value) {
        recordCall("glGetProgramiv", program, name);
        *value = name == GL_LINK_STATUS ? GL_TRUE : 0;
    };
    table.glGetAttribLocation = [](GLuint program, const GLchar* name) -> GLint {
        recordCall("glGetAttribLocation", program);
        return NGLOpenGLRecorder::current()->location(name);
    };
    table.glGetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
        recordCall("glGetUniformLocation", program);
        return NGLOpenGLRecorder::current()->location(name);
    };
    return table;
}

} // namespace

const NGLOpenGLFunctions& NGLGL() { return s_functions; }

void NGLOpenGLInstallFunctions(const NGLOpenGLFunctions& functions) { s_functions = functions; }

NGLOpenGLFunctions NGLOpenGLLoadFunctions(void* (*resolve)(const char* name))
{
    NGLOpenGLFunctions table;
// Casts the untyped address to the entry's exact signature; #name is the string passed to the
// loader.
#define NGL_OPENGL_RESOLVE(ret, name, params, args) table.name = reinterpret_cast<ret(*) params>(resolve(#name));
    NGL_OPENGL_FUNCTIONS(NGL_OPENGL_RESOLVE)
#undef NGL_OPENGL_RESOLVE
    return table;
}

// The initializers save the old table and recorder before the body overwrites them.
NGLOpenGLRecorder::NGLOpenGLRecorder() : m_previous(s_functions), m_previousRecorder(s_recorder)
{
    s_recorder = this;
    s_functions = recordingTable();
}

NGLOpenGLRecorder::~NGLOpenGLRecorder()
{
    s_functions = m_previous;
    s_recorder = m_previousRecorder;
}

NGLOpenGLRecorder* NGLOpenGLRecorder::current() { return s_recorder; }

std::vector<NGLOpenGLCall> NGLOpenGLRecorder::callsTo(const char* name) const
{
    std::vector<NGLOpenGLCall> found;
    for (const NGLOpenGLCall& call : m_calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

void NGLOpenGLRecorder::record(const char* name, std::vector<int64_t> arguments)
{
    m_calls.push_back({name, std::move(arguments)});
}

GLint NGLOpenGLRecorder::integer(GLenum name) const
{
    auto found = m_integers.find(name);
    return found == m_integers.end() ? 0 : found->second;
}

const GLubyte* NGLOpenGLRecorder::string(GLenum name) const
{
    // Static, so the pointer handed out stays valid after the return.
    static const GLubyte empty[] = {0};
    auto found = m_strings.find(name);
    return found == m_strings.end() ? empty : reinterpret_cast<const GLubyte*>(found->second.c_str());
}

GLint NGLOpenGLRecorder::location(const char* name) const
{
    auto found = m_locations.find(name ? name : "");
    return found == m_locations.end() ? -1 : found->second;
}
