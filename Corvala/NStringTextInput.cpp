/*
 * Walks a string's UTF-16 units with one cursor, which readUTF32 moves through readChar so that
 * both kinds of read can be mixed.
 */
#include "NStringTextInput.h"

#include "NLogger.h"

N_DEFINE_CLASSNAME(NStringTextInput);

NStringTextInput::NStringTextInput(NString* string) : m_string(string), m_position(0) {}

NResult NStringTextInput::readChar(NUniChar* unit)
{
    // A null string reads as empty, and the cursor stays put at the end, so repeated calls keep
    // returning EOF.
    if (!m_string || m_position >= m_string->length())
        return NResultEOF;
    if (unit)
        *unit = m_string->UTF16String()[m_position];
    ++m_position;
    return 0;
}

NResult NStringTextInput::readUTF32(uint32_t* codePoint)
{
    NUniChar first = 0;
    NResult result = readChar(&first);
    if (result < 0)
        return result;
    uint32_t value = first;
    if (first >= 0xD800 && first <= 0xDBFF) {
        NUniChar second = 0;
        result = readChar(&second);
        if (result < 0)
            return result;
        // Both units are already consumed here, so the next read starts after the rejected one.
        if (second < 0xDC00 || second > 0xDFFF) {
            NModuleLog("NStringTextInput", this, NLogLevelDetail, "bad low surrogate %d", int(second));
            return NResultFail;
        }
        value = ((first - 0xD800u) << 10) + (second - 0xDC00u) + 0x10000u;
    }
    if (codePoint)
        *codePoint = value;
    return 0;
}
