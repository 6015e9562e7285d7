#pragma once

#include <QStringList>

// The page-turn effect choice: five effects, the row index is the value of the user default
// "gestureType" (0 none, 1 curl, 2 push, 3 reveal, 4 cover) that the reading screen reads when
// it next lays out.
class ZVREffectModel {
public:
    static QStringList effectArray();
    // The stored choice; 0 ("无") when none is stored.
    static int selectedRow();
    // Stores the row as "gestureType" (a number).
    static void selectRow(int row);
};
