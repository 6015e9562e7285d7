// Included first by every header of the user interface layers (Platform/ui, Platform/web). Core
// targets are compiled with ZVR_CORE_LAYER, so an include of either layer from core fails here.
// No include guard: the check runs in every translation unit that reaches it.
#ifdef ZVR_CORE_LAYER
#error "Core must not include Platform/ui or Platform/web: see Platform/Presentation.h"
#endif
