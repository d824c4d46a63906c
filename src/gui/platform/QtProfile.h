/*
 * Declares a profile whose getters and setters share one QSettings object, chosen by the
 * constructor and kept for the profile's life.
 */
#pragma once

#include <QSettings>
#include <memory>

#include "core/ports/IProfile.h"

// The profile on QSettings: "Corbanek Tallyvane"/"Tallyvane" by default, or one file (tests).
class CQtProfile final : public IProfile
{
public:
    CQtProfile();
    explicit CQtProfile(const QString& iniFile);

    int GetInt(const std::string& section, const std::string& name, int defaultValue) override;
    std::string GetString(const std::string& section, const std::string& name,
                          const std::string& defaultValue) override;
    // The setters return false when the store reports an error.
    bool SetInt(const std::string& section, const std::string& name, int value) override;
    bool SetString(const std::string& section, const std::string& name, const std::string& value) override;

    // The profile keeps ownership; values changed through this reference show in the getters.
    QSettings& Settings() { return *m_settings; }

private:
    std::unique_ptr<QSettings> m_settings;
};
