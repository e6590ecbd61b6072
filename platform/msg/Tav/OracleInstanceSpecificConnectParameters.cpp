#include "msg/Tav/OracleInstanceSpecificConnectParameters.h"

namespace Tav {

OracleInstanceSpecificConnectParameters::~OracleInstanceSpecificConnectParameters() = default;

OracleInstanceSpecificConnectParameters::OracleInstanceSpecificConnectParameters(
    const OracleInstanceSpecificConnectParameters& other)
    : CNMessageBase(other)
{}

// Copies on purpose: the source stays usable with all its fields.
OracleInstanceSpecificConnectParameters::OracleInstanceSpecificConnectParameters(
    OracleInstanceSpecificConnectParameters&& other)
    : CNMessageBase(static_cast<const CNMessageBase&>(other))
{}

}  // namespace Tav
