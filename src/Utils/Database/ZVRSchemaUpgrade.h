#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

// The schema upgrade: brings an older database up to the current one at every start.
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRSchemaUpgrade {
public:
    // Brings the database up to the current schema. Every step is harmless when repeated: a
    // column is added only when absent, a table created only when missing.
    void startMergeData();
};
