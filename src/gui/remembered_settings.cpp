/*
 * Keeps named values in an INI file through QSettings or, without a store, in a map that lives as
 * long as the object. The constructor settles which, and each access goes to that one alone.
 */
#include "gui/remembered_settings.h"

#include <QSettings>

#include "editor/app_settings.h"

namespace tl {

RememberedSettings::RememberedSettings() = default;

RememberedSettings::RememberedSettings(const QString& file)
    : store_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

RememberedSettings::RememberedSettings(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

// Defined here, where QSettings is a complete type, as unique_ptr needs that to delete it.
RememberedSettings::~RememberedSettings() = default;

std::shared_ptr<RememberedSettings> RememberedSettings::ForUser() {
    // Uses new because make_shared cannot reach the private constructor.
    return std::shared_ptr<RememberedSettings>(new RememberedSettings(
        std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tessaloom"),
                                    QStringLiteral("tessaloom"))));
}

QVariant RememberedSettings::Value(const QString& key, const QVariant& fallback) const {
    if (store_) return store_->value(key, fallback);
    return memory_.value(key, fallback);
}

void RememberedSettings::SetValue(const QString& key, const QVariant& value) {
    if (store_) {
        store_->setValue(key, value);
    } else {
        memory_.insert(key, value);
    }
}

bool RememberedSettings::Contains(const QString& key) const {
    return store_ ? store_->contains(key) : memory_.contains(key);
}

void RememberedSettings::Flush() {
    if (store_) store_->sync();
}

}  // namespace tl
