/*
 * Stores and fetches single values under a "group/name" key, with a fresh QSettings per call, so
 * callers share no object.
 */
#include "app/profile.h"

#include <QSettings>

namespace qarvel {

int ReadProfileInt(const QString& group, const QString& name, int fallback) {
    QSettings settings("QV", "KXT410");
    bool ok = false;
    // ok is false for a missing key too, so a stored 0 is returned as 0, not as fallback.
    const int value = settings.value(group + "/" + name).toInt(&ok);
    return ok ? value : fallback;
}

void WriteProfileInt(const QString& group, const QString& name, int value) {
    QSettings settings("QV", "KXT410");
    // Destroying settings on return writes the change out.
    settings.setValue(group + "/" + name, value);
}

QString ReadProfileText(const QString& group, const QString& name) {
    QSettings settings("QV", "KXT410");
    return settings.value(group + "/" + name).toString();
}

}  // namespace qarvel
