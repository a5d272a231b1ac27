// The one translation unit that holds stb_image's decoder, limited to the
// formats the host takes through it and to the host's largest picture.
#include "host/image.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS host::MAX_PICTURE_SIDE
#include <stb/stb_image.h>
