#pragma once
// What the platform under this build offers. The browser page runs without threads (they need
// cross-origin isolation, which third-party ad frames break), so every threaded path checks
// kHasThreads and has a form that runs on the main loop instead.
namespace engine {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

}  // namespace engine
