// Found first on the include path of core targets only (see zvr_core_layer in src/CMakeLists.txt):
// every header of this Qt module includes this file, so core refuses the module at compile time.
#error "Qt Widgets, WebEngine, WebChannel and Charts stay out of core: see Platform/Presentation.h"
