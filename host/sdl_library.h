// SDL2 and SDL2_image, opened when first needed rather than at start-up.
// Debian's SDL2 brings some sixty shared libraries with it (X11, Wayland,
// PulseAudio, ALSA and their own), and loading them costs about 10 ms of
// a run that otherwise takes a few: a headless run that never opens the
// window nor decodes a picture through SDL2_image should not pay for it.
#pragma once

#include <SDL.h>
#include <SDL_image.h>

namespace host {

// The functions the host calls, under their own names.
#define MOJISTAMP_SDL_FUNCTIONS(F)                                                                 \
    F(SDL_ClearError)                                                                              \
    F(SDL_CloseAudioDevice)                                                                        \
    F(SDL_ConvertSurfaceFormat)                                                                    \
    F(SDL_CreateRenderer)                                                                          \
    F(SDL_CreateTexture)                                                                           \
    F(SDL_CreateWindow)                                                                            \
    F(SDL_DestroyRenderer)                                                                         \
    F(SDL_DestroyTexture)                                                                          \
    F(SDL_DestroyWindow)                                                                           \
    F(SDL_FreeSurface)                                                                             \
    F(SDL_GetDesktopDisplayMode)                                                                   \
    F(SDL_GetDisplayUsableBounds)                                                                  \
    F(SDL_GetError)                                                                                \
    F(SDL_GetQueuedAudioSize)                                                                      \
    F(SDL_GetWindowFlags)                                                                          \
    F(SDL_InitSubSystem)                                                                           \
    F(SDL_OpenAudioDevice)                                                                         \
    F(SDL_PauseAudioDevice)                                                                        \
    F(SDL_PollEvent)                                                                               \
    F(SDL_QueueAudio)                                                                              \
    F(SDL_QuitSubSystem)                                                                           \
    F(SDL_RWFromConstMem)                                                                          \
    F(SDL_RWclose)                                                                                 \
    F(SDL_RenderClear)                                                                             \
    F(SDL_RenderCopy)                                                                              \
    F(SDL_RenderGetScale)                                                                          \
    F(SDL_RenderPresent)                                                                           \
    F(SDL_RenderSetIntegerScale)                                                                   \
    F(SDL_RenderSetLogicalSize)                                                                    \
    F(SDL_SetHint)                                                                                 \
    F(SDL_SetRelativeMouseMode)                                                                    \
    F(SDL_SetRenderDrawColor)                                                                      \
    F(SDL_SetWindowFullscreen)                                                                     \
    F(SDL_SetWindowTitle)                                                                          \
    F(SDL_StartTextInput)                                                                          \
    F(SDL_UpdateTexture)

#define MOJISTAMP_SDL_IMAGE_FUNCTIONS(F)                                                           \
    F(IMG_LoadBMP_RW)                                                                              \
    F(IMG_LoadGIF_RW)                                                                              \
    F(IMG_LoadJPG_RW)                                                                              \
    F(IMG_LoadPCX_RW)                                                                              \
    F(IMG_LoadPNG_RW)                                                                              \
    F(IMG_LoadTGA_RW)                                                                              \
    F(IMG_LoadTIF_RW)                                                                              \
    F(IMG_LoadWEBP_RW)

struct SdlLibrary {
#define MOJISTAMP_SDL_POINTER(name) decltype(&::name) name = nullptr;
    MOJISTAMP_SDL_FUNCTIONS(MOJISTAMP_SDL_POINTER)
    MOJISTAMP_SDL_IMAGE_FUNCTIONS(MOJISTAMP_SDL_POINTER)
#undef MOJISTAMP_SDL_POINTER
};

// Both libraries, opened on the first call; HostError when they cannot be.
const SdlLibrary& sdl();

} // namespace host
