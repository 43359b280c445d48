// ALSA reports its failures through return codes to us; its own messages
// on stderr are turned off once per process.
#pragma once

namespace plat {
void QuietAlsaErrors();
}
