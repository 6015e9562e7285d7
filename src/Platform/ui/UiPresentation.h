#pragma once

#include "Platform/ui/LayerGuard.h"

namespace platform::ui {

// Installs this layer's alerts (through the alert centre), toast, progress overlay and image cache
// as what core asks through platform::Presentation. Done at start by the application delegate
// and by the test environment; installing again changes nothing.
void installPresentation();

} // namespace platform::ui
