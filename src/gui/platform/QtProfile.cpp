/*
 * Maps section and name pairs to QSettings keys. Reads fall back to the caller's default, and
 * writes go out at once and report whether the store is free of errors.
 */
#include "gui/platform/QtProfile.h"

namespace {
// "Notification" and "Desktop" give "Notification/Desktop"; QSettings takes the part before the
// slash as a group.
QString Key(const std::string& section, const std::string& name)
{
    return QString::fromStdString(section) + "/" + QString::fromStdString(name);
}
} // namespace

CQtProfile::CQtProfile() : m_settings(std::make_unique<QSettings>("Corbanek Tallyvane", "Tallyvane")) {}

CQtProfile::CQtProfile(const QString& iniFile) : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

int CQtProfile::GetInt(const std::string& section, const std::string& name, int defaultValue)
{
    bool ok = false;
    int value = m_settings->value(Key(section, name), defaultValue).toInt(&ok);
    // A stored text that is no number, such as "abc", gives the default rather than 0.
    return ok ? value : defaultValue;
}

std::string CQtProfile::GetString(const std::string& section, const std::string& name, const std::string& defaultValue)
{
    return m_settings->value(Key(section, name), QString::fromStdString(defaultValue)).toString().toStdString();
}

bool CQtProfile::SetInt(const std::string& section, const std::string& name, int value)
{
    m_settings->setValue(Key(section, name), value);
    // Without sync() the value would be written later, and status() could not yet tell of a
    // failure.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool CQtProfile::SetString(const std::string& section, const std::string& name, const std::string& value)
{
    m_settings->setValue(Key(section, name), QString::fromStdString(value));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}
