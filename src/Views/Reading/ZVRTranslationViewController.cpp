/*
 * Builds the subject controller unchanged apart from its own object name.
 */
#include "Views/Reading/ZVRTranslationViewController.h"

ZVRTranslationViewController::ZVRTranslationViewController(QObject *parent)
    : ZVRSubjectViewController(parent) {
    setObjectName(QStringLiteral("ZVRTranslationViewController"));
}
