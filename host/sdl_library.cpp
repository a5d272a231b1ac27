#include "host/sdl_library.h"

#include "host/error.h"

#include <dlfcn.h>

#include <string>

namespace host {
namespace {

// The run-time names of the two libraries, as their packages install them.
constexpr const char* SDL2_NAME = "libSDL2-2.0.so.0";
constexpr const char* SDL2_IMAGE_NAME = "libSDL2_image-2.0.so.0";

void* open_library(const char* name) {
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_GLOBAL);
    if (!handle) {
        throw HostError(std::string("cannot load ") + name + ": " + ::dlerror());
    }
    return handle;
}

template <typename Function> void find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function) {
        throw HostError(std::string("the SDL libraries have no ") + name);
    }
}

SdlLibrary open_sdl() {
    void* sdl2 = open_library(SDL2_NAME);
    void* sdl2_image = open_library(SDL2_IMAGE_NAME);
    SdlLibrary library;
#define MOJISTAMP_SDL_FIND(name) find(sdl2, #name, library.name);
#define MOJISTAMP_SDL_IMAGE_FIND(name) find(sdl2_image, #name, library.name);
    MOJISTAMP_SDL_FUNCTIONS(MOJISTAMP_SDL_FIND)
    MOJISTAMP_SDL_IMAGE_FUNCTIONS(MOJISTAMP_SDL_IMAGE_FIND)
#undef MOJISTAMP_SDL_FIND
#undef MOJISTAMP_SDL_IMAGE_FIND
    return library;
}

} // namespace

const SdlLibrary& sdl() {
    static const SdlLibrary library = open_sdl();
    return library;
}

} // namespace host
