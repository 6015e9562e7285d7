#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QString>

namespace platform {

// Text placed into a script always goes in as a JSON string literal (quotes included), so no
// quote, backslash, line break or "</script>" in it can change the script.
QString jsStringLiteral(const QString &text);

// Escapes text for HTML element content and attribute values (&, <, >, ", ').
QString htmlEscaped(const QString &text);

} // namespace platform
