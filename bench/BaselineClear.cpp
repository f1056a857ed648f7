// SPDX-License-Identifier: MIT
// BaselineClear.cpp: the cheapest SDL2 program that clears and presents a whole 529 × 401
// window surface twenty times a second: the yardstick for what a frame costs when every
// frame shows every pixel.
#include <SDL.h>

#include <cstdio>

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "baseline: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("baseline", 194, 117, 529, 401, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) {
    std::fprintf(stderr, "baseline: %s\n", SDL_GetError());
    return 1;
  }
  Uint64 next = SDL_GetTicks64() + 50;
  for (;;) {
    SDL_Event event;
    const Uint64 now = SDL_GetTicks64();
    if (SDL_WaitEventTimeout(&event, next > now ? static_cast<int>(next - now) : 0) != 0) {
      if (event.type == SDL_QUIT) break;
      continue;
    }
    if (SDL_GetTicks64() < next) continue;
    next += 50;
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
