/*
 * Looks for an encoder by format through one shared loop over the class factory, whose callback
 * ends the search by returning true. Both entry points pass over encoders without the format and
 * set the format before going further; encoderForFormat stops at that match, while encodeImage
 * also needs the encoding to succeed.
 */
#include "NImageEncoder.h"

#include "NClassFactory.h"
#include "NClassFactoryTable.h"

namespace {

// Calls the body with each encoder the class factory makes, in order, until
// it answers true.
template <class Body> void forEachEncoder(Body body)
{
    NSmartPtr<NClassFactory> factory = NClassFactory::classFactory();
    uint64_t count = factory->countByName(true, NImageEncoder_className);
    for (uint64_t mode = 0; mode < count; ++mode) {
        NSmartPtr<NObject> made = factory->instanceByName(true, NImageEncoder_className, int64_t(mode));
        NSmartPtr<NImageEncoder> encoder(NQueryClass<NImageEncoder>(made.get()));
        // The null test comes first because the callbacks dereference the encoder at once.
        if (encoder && body(encoder))
            return;
    }
}

} // namespace

NSmartPtr<NImageEncoder> NImageEncoder::encoderForFormat(NImageEncoderFormat format)
{
    NSmartPtr<NImageEncoder> found;
    forEachEncoder([&](const NSmartPtr<NImageEncoder>& encoder) {
        if (!encoder->doesSupportFormat(format))
            return false;
        encoder->setFormat(format);
        found = encoder;
        return true;
    });
    return found;
}

NResult NImageEncoder::encodeImage(NBitmap* bitmap, NMutableData* data, NImageEncoderFormat format)
{
    NResult result = NResultFail;
    forEachEncoder([&](const NSmartPtr<NImageEncoder>& encoder) {
        if (!encoder->doesSupportFormat(format))
            return false;
        encoder->setFormat(format);
        result = encoder->encodeImage(bitmap, data);
        // False after a failure moves on to the next encoder.
        return result == NResultOK;
    });
    return result;
}
