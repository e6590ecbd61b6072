/*
 * Reads the focus client name and the focus name from the platform section of the registry store.
 * A value that cannot be read gives an empty string.
 */
#include "info/KYPI_Focus.h"

#include "info/standin/PlatformSettings.h"
#include "registry/standin/RegistryStore.h"

const char* const c_platformSection = "Base";
const char* const c_focusClientNameValue = "sClientName";
const char* const c_vhHostNameValue = "sVarnhubHostName";
const char* const c_focusNameValue = "sFocusName";

std::string KYPI_Focus::getFocusClientName(bool local)
{
    std::string name;
    if (!RegistryStore::Read(c_platformSection, c_focusClientNameValue, name))
        return std::string();
    return name;
}

std::string KYPI_Focus::getFocus()
{
    std::string name;
    if (!RegistryStore::Read(c_platformSection, c_focusNameValue, name))
        return std::string();
    return name;
}
