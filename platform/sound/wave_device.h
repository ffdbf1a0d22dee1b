// What the sound files share.
#pragma once

namespace vx::sound {

// True when ALSA's default PCM can be opened for playback.
bool HasDefaultDevice();

}  // namespace vx::sound
