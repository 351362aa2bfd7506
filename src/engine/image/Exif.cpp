// The orientation tag of a camera picture, read with libexif.

#include <libexif/exif-data.h>

#include <cstring>

#include "engine/image/Image.h"

namespace stage::image {

int exifOrientation(std::span<const uint8_t> app1) {
    // libexif wants the segment from its "Exif\0\0" header on.
    if (app1.size() < 6 || std::memcmp(app1.data(), "Exif\0\0", 6) != 0) return 1;
    ExifData* data = exif_data_new_from_data(app1.data(), static_cast<unsigned int>(app1.size()));
    if (!data) return 1;
    int orientation = 1;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
        entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
        if (value >= 1 && value <= 8) orientation = value;
    }
    exif_data_unref(data);
    return orientation;
}

}  // namespace stage::image
