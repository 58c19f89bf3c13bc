/*
 * Walks the instructions of a SPIR-V module once, noting the entry point's stage, the decorations
 * and types by id, and the variables in order. The variables are judged only after the walk, when
 * stage, decorations and types are all known, so the order of instructions does not matter. What
 * fits the binding model is kept in the members that the getters return; the first thing that does
 * not fit ends the call with a reason.
 */
#include "VmtlShaderReflection.h"

#include <unordered_map>

namespace vmtl {

namespace {

// SPIR-V opcodes, decorations, storage classes and execution models read here.
enum : uint32_t {
    OpEntryPoint = 15,
    OpTypeInt = 21,
    OpTypeFloat = 22,
    OpTypeVector = 23,
    OpTypeImage = 25,
    OpTypeSampler = 26,
    OpTypeSampledImage = 27,
    OpTypeStruct = 30,
    OpTypePointer = 32,
    OpVariable = 59,
    OpDecorate = 71,

    DecorationBlock = 2,
    DecorationBuiltIn = 11,
    DecorationLocation = 30,
    DecorationBinding = 33,
    DecorationDescriptorSet = 34,

    StorageUniformConstant = 0,
    StorageInput = 1,
    StorageUniform = 2,
    StorageOutput = 3,
    StorageFunction = 7,
    StoragePrivate = 6,

    ModelVertex = 0,
    ModelFragment = 4,
};

constexpr uint32_t kSpirvMagic = 0x07230203;

// Minus one marks a decoration the module never gave; int64_t keeps it apart from every 32-bit
// value a module can hold.
struct Decorations {
    int64_t location = -1;
    int64_t set = -1;
    int64_t binding = -1;
    bool builtIn = false;
};

// An id that was never recorded reads back as opcode 0, which matches none of the types tested
// for.
struct Type {
    uint32_t opcode = 0;
    uint32_t component = 0; // vectors: component type; pointers: pointee
    uint32_t count = 0;     // vectors: component count; pointers: storage class
};

} // namespace

// Results are added to the members without clearing them first, so a call expects a fresh object.
// After a failure they may be partly filled.
bool ShaderReflection::reflect(const uint32_t* words, size_t wordCount, std::string& error)
{
    // The module header takes five words, the magic number first; a module in the other byte order
    // fails here too.
    if (wordCount < 5 || words[0] != kSpirvMagic) {
        error = "not a SPIR-V module";
        return false;
    }
    std::unordered_map<uint32_t, Decorations> decorations;
    std::unordered_map<uint32_t, Type> types;
    struct Variable {
        uint32_t id, type, storage;
    };
    std::vector<Variable> variables;
    // The vertex model is 0, so "no entry point yet" needs a negative value.
    int64_t model = -1;

    for (size_t at = 5; at < wordCount;) {
        // The first word holds the length in words, itself included, above the opcode: 0x0004003B
        // is 4 words of opcode 59, OpVariable.
        uint32_t opcode = words[at] & 0xFFFF;
        uint32_t length = words[at] >> 16;
        // A length of zero would keep the loop on the same word for ever.
        if (length == 0 || at + length > wordCount) {
            error = "a SPIR-V instruction runs past the end of the module";
            return false;
        }
        const uint32_t* op = words + at;
        switch (opcode) {
        case OpEntryPoint:
            if (model >= 0) {
                error = "a function module holds one entry point";
                return false;
            }
            if (length >= 3)
                model = op[1];
            break;
        case OpDecorate:
            if (length >= 3) {
                Decorations& d = decorations[op[1]];
                if (op[2] == DecorationBuiltIn)
                    d.builtIn = true;
                else if (length >= 4 && op[2] == DecorationLocation)
                    d.location = op[3];
                else if (length >= 4 && op[2] == DecorationBinding)
                    d.binding = op[3];
                else if (length >= 4 && op[2] == DecorationDescriptorSet)
                    d.set = op[3];
            }
            break;
        case OpTypeInt:
        case OpTypeFloat:
        case OpTypeImage:
        case OpTypeSampler:
        case OpTypeSampledImage:
        case OpTypeStruct:
            if (length >= 2)
                types[op[1]] = Type{opcode, 0, 0};
            break;
        case OpTypeVector:
            if (length >= 4)
                types[op[1]] = Type{opcode, op[2], op[3]};
            break;
        case OpTypePointer:
            // The operands come as storage class, then pointee; they change places to fit the
            // fields of Type.
            if (length >= 4)
                types[op[1]] = Type{opcode, op[3], op[2]};
            break;
        case OpVariable:
            if (length >= 4)
                variables.push_back(Variable{op[2], op[1], op[3]});
            break;
        default:
            break;
        }
        at += length;
    }

    if (model == ModelVertex)
        m_stage = FunctionType::Vertex;
    else if (model == ModelFragment)
        m_stage = FunctionType::Fragment;
    else {
        error = "the module is neither a vertex nor a fragment function";
        return false;
    }

    for (const Variable& variable : variables) {
        if (variable.storage == StorageFunction || variable.storage == StoragePrivate
            || variable.storage == StorageOutput)
            continue;
        // Looking up an unknown id inserts a default entry. References into an unordered_map
        // survive insertion, so all three stay valid.
        const Decorations& d = decorations[variable.id];
        const Type& pointer = types[variable.type];
        const Type& type = types[pointer.component];
        if (variable.storage == StorageInput) {
            // Fragment inputs come from the vertex stage and built-ins from the pipeline, so
            // neither needs a vertex attribute.
            if (m_stage != FunctionType::Vertex || d.builtIn)
                continue;
            uint32_t components = 0;
            // A vector of three floats gives 3; an integer type leaves 0 and is refused below.
            if (type.opcode == OpTypeFloat)
                components = 1;
            else if (type.opcode == OpTypeVector && types[type.component].opcode == OpTypeFloat)
                components = type.count;
            if (components == 0 || d.location < 0) {
                error = "vertex inputs are float scalars or vectors at a location";
                return false;
            }
            m_inputs.push_back(Input{uint32_t(d.location), components});
            continue;
        }
        if (variable.storage == StorageUniform && type.opcode == OpTypeStruct) {
            int64_t set = m_stage == FunctionType::Vertex ? 0 : 1;
            if (d.set != set || d.binding != 0) {
                error = "the parameter block of a " + std::string(set == 0 ? "vertex" : "fragment")
                    + " function belongs at set " + std::to_string(set) + ", binding 0";
                return false;
            }
            m_usesParameters = true;
            continue;
        }
        if (variable.storage == StorageUniformConstant && m_stage == FunctionType::Fragment && d.set == 2) {
            if (type.opcode == OpTypeImage && d.binding >= 0 && d.binding < int64_t(kMaxFragmentTextures)) {
                m_textureMask |= 1u << d.binding;
                continue;
            }
            // Sampler bindings follow those of the textures: with four textures, binding 5 is
            // sampler 1 and sets mask value 2. A missing binding goes negative and is refused.
            int64_t sampler = d.binding - int64_t(kMaxFragmentTextures);
            if (type.opcode == OpTypeSampler && sampler >= 0 && sampler < int64_t(kMaxFragmentSamplers)) {
                m_samplerMask |= 1u << sampler;
                continue;
            }
        }
        // Combined image samplers and textures of a vertex function end here, among others; a
        // missing decoration shows as -1 in the message.
        error = "a resource outside the binding model (set " + std::to_string(d.set) + ", binding "
            + std::to_string(d.binding) + "): use parameter blocks, texture2D and sampler";
        return false;
    }
    return true;
}

} // namespace vmtl
