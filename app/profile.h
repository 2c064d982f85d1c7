#pragma once
// The per-user profile: organisation "QV", application "KXT410" (~/.config/QV/KXT410.conf).

#include <QString>

namespace qarvel {

// A value that cannot be read (missing, not a number) counts as missing: fallback.
int ReadProfileInt(const QString& group, const QString& name, int fallback);
void WriteProfileInt(const QString& group, const QString& name, int value);
// A text value; empty when missing.
QString ReadProfileText(const QString& group, const QString& name);

}  // namespace qarvel
