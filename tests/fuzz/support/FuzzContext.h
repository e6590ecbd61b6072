#pragma once

#include <string>

#include "context/OraBaseContext.h"
#include "event/EvEvent.h"

namespace fuzz {

// A concrete context for the fuzz targets of the context's readers: the
// operations a concrete context supplies answer success and load nothing.
class FuzzContext : public OraBaseContext {
public:
    FuzzContext()
    {
        SetEvent(&m_event);
        AllocateContextPrivate();
        AllocateOracleProp();
    }
    TAVError PrepareContext() override { return TAVError::Success(); }
    TAVError GetTotalDataStreams(int&) override { return TAVError::Success(); }
    TAVError GetRestoreStreams() override { return TAVError::Success(); }
    std::string GetObjectListToBrowse() override { return std::string(); }
    TAVError LoadInstance() override { return TAVError::Success(); }
    TAVError GetTotalLogStreams(int&) override { return TAVError::Success(); }

private:
    EvEvent m_event;
};

}  // namespace fuzz
