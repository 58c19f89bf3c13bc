/*
 * Builds a GLSL program from two source texts and feeds it uniforms, textures and vertex
 * attributes through the current GL context. initWithVertexAndFragmentCode compiles both shaders,
 * links them and fills m_locations, which the eleven attribute setters then read by way of
 * setAttribute. The uniform setters and setTexture write to whichever program is in use, so
 * activate must come before them. setAttribute also raises m_highestLocation, which tells
 * deactivate how many attribute arrays to switch off.
 */
#include "NGLOpenGLProgram.h"

#include <string>
#include <vector>

#include "NDebug.h"
#include "NGLOpenGLTexture.h"
#include "NGLStateManager.h"
#include "NModuleLog.h"

namespace {

const NClassFactoryRegistration s_NGLOpenGLProgramRegistration(NGLOpenGLProgram_className,
                                                               []() -> NObject* { return new NGLOpenGLProgram(); });

const char* kModule = "GLOpenGL";

// Indexed by attribute kind, so the order must match the numbers 0 to 10 passed by the setters at
// the end of the file. Moving a name here without its number would point buffers at the wrong
// attribute.
const char* const kKindNames[NGLOpenGLProgram::kKinds] = {
    "vertex",   "normal",  "texCoord",      "globalCoord",    "globalTexCoord", "diffuse",
    "specular", "ambient", "borderDiffuse", "borderSpecular", "borderAmbient"};

void logInfo(const std::vector<GLchar>& log)
{
    // A log of size 1 holds just the terminating zero, so there is no message to print.
    if (log.size() > 1)
        NModuleLog(kModule, nullptr, NLogLevelError, "%s", log.data());
}

} // namespace

NResult NGLOpenGLProgram::cleanup()
{
    // GL puts off the deletion of a program that is still in use until it stops being current.
    // Zeroing m_program afterwards makes a second cleanup do nothing.
    if (m_program)
        NGLGL().glDeleteProgram(m_program);
    m_program = 0;
    return NResultOK;
}

// Building from an effect code object is not available here: the call asserts and answers
// NResultNotImplemented, leaving m_program as it was. The byte, single-text and name forms below
// behave the same way.
NResult NGLOpenGLProgram::initWithCode(NGLEffectCode*)
{
    NAssert(false, "NGLOpenGLProgram: init with effect code is not supported");
    return NResultNotImplemented;
}

NResult NGLOpenGLProgram::initWithVertexAndFragmentBytes(NData*, NData*, NDictionary*)
{
    NAssert(false, "NGLOpenGLProgram: init with vertex and fragment bytes is not supported");
    return NResultNotImplemented;
}

NResult NGLOpenGLProgram::initWithEffectCode(NString*)
{
    NAssert(false, "NGLOpenGLProgram: init with effect code is not supported");
    return NResultNotImplemented;
}

NResult NGLOpenGLProgram::initWithVertexAndFragmentNames(NString*, NString*, NDictionary*)
{
    NAssert(false, "NGLOpenGLProgram: init with vertex and fragment names is not supported");
    return NResultNotImplemented;
}

// Returns a shader object that the caller owns and must delete. The GL context has to be current.
GLuint NGLOpenGLProgram::createShader(NString* source, GLenum type)
{
    GLuint shader = NGLGL().glCreateShader(type);
    NAssert(shader != 0, "NGLOpenGLProgram: failed to create shader");
    // A null source compiles as empty text, so glShaderSource is not handed a null string. The
    // null length argument below makes GL read up to the terminating zero.
    const char* text = source ? source->UTF8String() : "";
    NGLGL().glShaderSource(shader, 1, &text, nullptr);
    NGLGL().glCompileShader(shader);
    GLint compiled = 0;
    NGLGL().glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        GLint length = 0;
        NGLGL().glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length counts the terminating zero and may be 0 when there is no log.
        // Keeping at least one zeroed element leaves data() a valid empty string.
        std::vector<GLchar> log(size_t(length > 0 ? length : 1), 0);
        NGLGL().glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
        logInfo(log);
        NAssert(false, "NGLOpenGLProgram: shader compile error");
    }
    return shader;
}

NResult NGLOpenGLProgram::initWithVertexAndFragmentCode(NString* vertex, NString* fragment)
{
    m_program = NGLGL().glCreateProgram();
    NAssert(m_program != 0, "NGLOpenGLProgram: failed to create shader program");
    GLuint vertexShader = createShader(vertex, GL_VERTEX_SHADER);
    GLuint fragmentShader = createShader(fragment, GL_FRAGMENT_SHADER);
    NGLGL().glAttachShader(m_program, vertexShader);
    NGLGL().glAttachShader(m_program, fragmentShader);
    // Both shaders must be attached before this call, and attribute locations exist only once
    // linking has succeeded, which is why obtainLocations comes later.
    NGLGL().glLinkProgram(m_program);
    GLint linked = 0;
    NGLGL().glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        NGLGL().glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
        std::vector<GLchar> log(size_t(length > 0 ? length : 1), 0);
        NGLGL().glGetProgramInfoLog(m_program, GLsizei(log.size()), nullptr, log.data());
        logInfo(log);
        NAssert(false, "NGLOpenGLProgram: error linking program");
    }
    NGLGL().glValidateProgram(m_program);
    obtainLocations();
    // The shaders are still attached, so GL only marks them here and frees them when the program
    // itself is deleted. This gives up the ownership taken from createShader.
    NGLGL().glDeleteShader(vertexShader);
    NGLGL().glDeleteShader(fragmentShader);
    return NResultOK;
}

// Fills all 33 slots, three per kind. For kind 2, slot 6 takes "a_texCoord" or, failing that,
// "a_texCoord_0"; slots 7 and 8 take "a_texCoord_1" and "a_texCoord_2". An attribute the linked
// program does not use gives -1, which setAttribute later reads as absent.
void NGLOpenGLProgram::obtainLocations()
{
    for (int kind = 0; kind < kKinds; kind++) {
        std::string name = std::string("a_") + kKindNames[kind];
        GLint location = NGLGL().glGetAttribLocation(m_program, name.c_str());
        if (location == -1)
            location = NGLGL().glGetAttribLocation(m_program, (name + "_0").c_str());
        m_locations[kSequences * kind] = location;
        for (int sequence = 1; sequence < kSequences; sequence++)
            m_locations[kSequences * kind + sequence] =
                NGLGL().glGetAttribLocation(m_program, (name + "_" + std::to_string(sequence)).c_str());
    }
}

// Runs the whole build again, so m_program names a new object and the attribute slots are
// refreshed. Uniform locations fetched earlier belong to the former program and have to be looked
// up again.
NResult NGLOpenGLProgram::reload(NString* vertex, NString* fragment)
{
    return initWithVertexAndFragmentCode(vertex, fragment);
}

NResult NGLOpenGLProgram::activate()
{
    NGLGL().glUseProgram(m_program);
    return NResultOK;
}

NResult NGLOpenGLProgram::deactivate()
{
    // Enabled arrays are context state, not program state, and would otherwise stay on for the
    // next program's draws. Disabling a location that was not enabled is harmless, so the loop
    // simply runs from 0 to the highest one used.
    for (GLint location = 0; location <= m_highestLocation; location++)
        NGLGL().glDisableVertexAttribArray(GLuint(location));
    NGLGL().glUseProgram(0);
    return NResultOK;
}

// The location is -1 when the linked program has no such active uniform. GL silently ignores
// glUniform calls on -1, so the plain setters need no check.
NGLUniform NGLOpenGLProgram::uniformLocation(const char* name)
{
    NGLUniform uniform;
    uniform.location = NGLGL().glGetUniformLocation(m_program, name);
    return uniform;
}

NResult NGLOpenGLProgram::setUniformMatrix4fv(const NGLUniform& uniform, const float* matrix)
{
    // GL_FALSE means no transposing: the 16 floats are read column by column. The 3 by 3 form
    // below reads 9 in the same way.
    NGLGL().glUniformMatrix4fv(uniform.location, 1, GL_FALSE, matrix);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniformMatrix3fv(const NGLUniform& uniform, const float* matrix)
{
    NGLGL().glUniformMatrix3fv(uniform.location, 1, GL_FALSE, matrix);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniform4fv(const NGLUniform& uniform, const float* vector)
{
    return setUniform4fv(uniform, vector, 1);
}

// The count is in vectors, not floats: a count of 3 reads 12 floats. The setUniform2fv form would
// read 6.
NResult NGLOpenGLProgram::setUniform4fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    NGLGL().glUniform4fv(uniform.location, GLsizei(count), vectors);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniform2fv(const NGLUniform& uniform, const float* vector)
{
    return setUniform2fv(uniform, vector, 1);
}

NResult NGLOpenGLProgram::setUniform2fv(const NGLUniform& uniform, const float* vectors, uint32_t count)
{
    NGLGL().glUniform2fv(uniform.location, GLsizei(count), vectors);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniform1i(const NGLUniform& uniform, int32_t value)
{
    NGLGL().glUniform1i(uniform.location, value);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniform1f(const NGLUniform& uniform, float value)
{
    NGLGL().glUniform1f(uniform.location, value);
    return NResultOK;
}

NResult NGLOpenGLProgram::setUniform1f(const NGLUniform& uniform, const float* values, uint32_t count)
{
    NGLGL().glUniform1fv(uniform.location, GLsizei(count), values);
    return NResultOK;
}

NResult NGLOpenGLProgram::setTexture(const NGLUniform& uniform, NGLTexture* texture, uint8_t unit)
{
    NAssert(unit < 4, "NGLOpenGLProgram: texture unit out of bounds");
    if (uniform.location == -1)
        return NResultInvalidArguments;
    // If the query gives null, the unit gets texture 0 on GL_TEXTURE_2D, which unbinds what was
    // there.
    NGLOpenGLTexture* openGL = NQueryClass<NGLOpenGLTexture>(texture);
    NGLGL().glActiveTexture(GL_TEXTURE0 + unit);
    NGLGL().glBindTexture(openGL ? openGL->target() : GL_TEXTURE_2D, openGL ? openGL->textureObject() : 0);
    // A sampler uniform takes the plain unit index, such as 2, and not GL_TEXTURE0 + 2. The unit
    // chosen above stays active after the return.
    NGLGL().glUniform1i(uniform.location, unit);
    return NResultOK;
}

// Needs the vertex buffer bound to GL_ARRAY_BUFFER beforehand, since glVertexAttribPointer records
// the buffer bound at that moment. The kind is not checked; the setters below pass constants from
// 0 to 10.
bool NGLOpenGLProgram::setAttribute(int kind, uint8_t sequence, uint32_t components, uint32_t stride,
                                    uint64_t byteOffset)
{
    if (sequence >= kSequences)
        return false;
    GLint location = m_locations[kSequences * kind + sequence];
    if (location == -1)
        return false;
    // Never lowered, so deactivate covers the arrays enabled by earlier calls as well.
    if (location > m_highestLocation)
        m_highestLocation = location;
    NGLGL().glEnableVertexAttribArray(GLuint(location));
    // The stride comes in floats and GL wants bytes: 8 floats become 32. With a buffer bound, the
    // pointer argument is read as an offset into it, hence the cast.
    NGLGL().glVertexAttribPointer(GLuint(location), GLint(components), GL_FLOAT, GL_FALSE, GLsizei(4 * stride),
                                  reinterpret_cast<const void*>(uintptr_t(byteOffset)));
    return true;
}

// Each setter fixes one kind number, which must be the index of its name in kKindNames.
#define NGL_OPENGL_ATTRIBUTE_SETTER(name, kind)                                                              \
    bool NGLOpenGLProgram::name(uint8_t sequence, uint32_t components, uint32_t stride, uint64_t byteOffset) \
    {                                                                                                        \
        return setAttribute(kind, sequence, components, stride, byteOffset);                                 \
    }
NGL_OPENGL_ATTRIBUTE_SETTER(setVertex, 0)
NGL_OPENGL_ATTRIBUTE_SETTER(setNormal, 1)
NGL_OPENGL_ATTRIBUTE_SETTER(setTexCoord, 2)
NGL_OPENGL_ATTRIBUTE_SETTER(setGlobalCoord, 3)
NGL_OPENGL_ATTRIBUTE_SETTER(setGlobalTexCoord, 4)
NGL_OPENGL_ATTRIBUTE_SETTER(setDiffuse, 5)
NGL_OPENGL_ATTRIBUTE_SETTER(setSpecular, 6)
NGL_OPENGL_ATTRIBUTE_SETTER(setAmbient, 7)
NGL_OPENGL_ATTRIBUTE_SETTER(setBorderDiffuse, 8)
NGL_OPENGL_ATTRIBUTE_SETTER(setBorderSpecular, 9)
NGL_OPENGL_ATTRIBUTE_SETTER(setBorderAmbient, 10)
#undef NGL_OPENGL_ATTRIBUTE_SETTER
