/*
 * Declares an abstract store of settings, with integers and strings kept apart by separate calls.
 * Both reads take a default value from the caller, and both writes answer with a bool.
 */
#pragma once

#include <string>

// The user's settings: integers and strings by section and value name.
class IProfile
{
public:
    virtual ~IProfile() = default;
    virtual int GetInt(const std::string& section, const std::string& name, int defaultValue) = 0;
    virtual std::string GetString(const std::string& section, const std::string& name,
                                  const std::string& defaultValue) = 0;
    virtual bool SetInt(const std::string& section, const std::string& name, int value) = 0;
    virtual bool SetString(const std::string& section, const std::string& name, const std::string& value) = 0;
};
