// An add-on of the tests' own, connected to the substitute host the way the host connects one,
// around each test; the units start and stop in the module's order.
#pragma once

#include "addon/FrameUnits.h"
#include "addon/R7AddonD.h"
#include "host/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace walk {

constexpr GUID kWalkClassID = GUIDFromText("{5A1C0E31-7D2B-4F60-9B8E-3C4D5E6F7081}");

class TWalkAddon : public TR7CustomAddon {
public:
  TWalkAddon() : TR7CustomAddon(kWalkClassID, "Walk", "Walk tests", 0) {}
};

class HostAddonTest : public ::testing::Test {
protected:
  void SetUp() override {
    FrameUnitsInitialization();
    AddOn = new TWalkAddon;
    AddOn->Connect(Host.Unknown());
    Host.Calls().ClearCalls();
  }
  void TearDown() override {
    AddOn->Disconnect();
    delete AddOn;
    FrameUnitsFinalization();
    // Every reference that the module took on the host is given back.
    EXPECT_EQ(Host.RefCount(), 0);
  }

  // The logged calls into the host, "IR7MapObjects.GetShapes(O1)", outgoing calls left out.
  std::vector<std::string> HostLog() {
    std::vector<std::string> log;
    for (const THostCall& call : Host.Calls().Calls())
      if (!call.Outgoing)
        log.push_back(call.Text());
    return log;
  }
  int32_t HostCallCount(const char* method) { return Host.Calls().CallCount(method); }

  THost Host;
  TWalkAddon* AddOn = nullptr;
};

} // namespace walk
