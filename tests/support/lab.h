#pragma once
// For tests that send beyond loopback: they must run inside a lab (scripts/lab), never in
// the machine's own network.

#include <string>
#include <vector>

namespace qarvel::test {

// With QARVEL_LAB_OWN=yes (CTest sets it for every lab test) the test first moves into a lab
// of its own, made from the lab it was started in and removed when it ends, so that lab tests
// can run side by side; a listing of the tests (--gtest_list_tests) stays where it is.
// Then it stops the test binary loudly, before anything is sent, when it is not inside a lab's
// pc namespace (QARVEL_LAB set and pc0 the only interface besides loopback) or when it would
// reach a system bus other than the lab's own (nmcli would change the machine's real
// NetworkManager profiles).
void RequireLab();
// The lab's own system bus address, as scripts/lab hands it to every command in the lab.
std::string LabBusAddress();
// The folder of the profiles of the lab's NetworkManager (scenarios with networkmanager = yes).
std::string LabNetworkManagerProfiles();
// Switches the lab to another scenario (restarts the simulated router, re-addresses the PC).
bool UseScenario(const std::string& name);
// Changes a setting of the running simulated router ("router.password=..."), nothing else.
bool SetRouter(const std::string& assignment);
// Runs a program with arguments (no shell); its exit code (128 + the signal when one ended it),
// or -1. Its standard output goes to output when given, nowhere otherwise.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);
std::string LabLog();
// In a child of the test (after fork): drops to the user nobody, groups and all, as another
// ordinary user of the PC; false when the system refused.
bool BecomeNobody();
// Echo requests the lab's Internet has taken in so far (its ICMP InEchos counter); -1 when
// it cannot be read.
long InetEchoRequests();
// The targets of the HTTP requests the lab's router has seen since its scenario began.
std::vector<std::string> LabRequestTargets();

}  // namespace qarvel::test
