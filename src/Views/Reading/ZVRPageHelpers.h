#pragma once

#include <QString>

// The script the page view defines in every page it sets up (`window.zvr`): paragraph lookups
// that skip note spans, the selection and its offsets in its paragraph, whether a note can be
// made from it, drawing and removing note underlines, the note or word under a point and the
// selection's rectangle.
namespace ZVRPageHelpers {

QString script();

} // namespace ZVRPageHelpers
