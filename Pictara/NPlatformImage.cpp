/*
 * Creates and destroys image records; the record comes from NMalloc, so it has to go back through
 * NFree and not delete.
 */
#include "NPlatformImage.h"

#include "NMemoryManager.h"

void NPlatformImageRelease(NPlatformImage* image)
{
    if (!image)
        return;
    // Runs before NFree because its arguments are read from the record. A null callback leaves the
    // pixels to their owner.
    if (image->release)
        image->release(image->releaseInfo, image->pixels);
    NFree(image);
}

NPlatformImageRef NPlatformImageCreate(int64_t width, int64_t height, int64_t bytesPerRow,
                                       NPlatformImageByteOrder byteOrder, NPlatformImageAlphaInfo alphaInfo,
                                       const void* pixels, void (*release)(void*, const void*), void* releaseInfo)
{
    NPlatformImage* image = static_cast<NPlatformImage*>(NMalloc(sizeof(NPlatformImage)));
    *image = NPlatformImage{width, height, 8, 32, bytesPerRow, byteOrder, alphaInfo, pixels, release, releaseInfo};
    return NPlatformImageRef(image);
}
