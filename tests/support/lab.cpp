/*
 * Keeps tests that send real traffic inside a lab and lets them steer and observe it. RequireLab
 * is the gate and has to run before anything is sent; it may replace the whole process by a new
 * run in a lab of its own. The other functions find the lab through QARVEL_LAB, change it by
 * running the lab script as a child process, and read its state from files in its folder and in
 * /proc.
 */
#include "tests/support/lab.h"

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "pcnet/adapter_inventory.h"
#include "tests/support/child_process.h"
#include "tests/support/sim_process.h"

namespace qarvel::test {

std::string LabBusAddress() {
    const char* lab = std::getenv("QARVEL_LAB");
    return lab ? std::string("unix:abstract=qarvel-lab-") + lab : std::string();
}

namespace {

// The lab's own folder, where scripts/lab keeps what it started and logged.
std::string LabFolder() {
    const char* lab = std::getenv("QARVEL_LAB");
    return std::string("/run/qarvel-lab/") + (lab ? lab : "");
}

// The kernel ends each argument with a NUL byte, so splitting there keeps spaces and empty
// arguments intact.
std::vector<std::string> OwnCommandLine() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
    return words;
}

// Replaces this process by itself run in a lab of its own; returns only when it stays.
void MoveIntoOwnLab() {
    const char* own = std::getenv("QARVEL_LAB_OWN");
    const char* script = std::getenv("QARVEL_LAB_SCRIPT");
    if (!own || std::string(own) != "yes" || !script) return;
    std::vector<std::string> words = OwnCommandLine();
    for (const std::string& word : words)
        if (word.rfind("--gtest_list_tests", 0) == 0) return;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0 || words.empty()) return;
    // The first word may be a relative path or a bare name, so it is replaced by the resolved path
    // of the running binary.
    words[0].assign(self, static_cast<std::size_t>(n));
    // QARVEL_LAB_OWN=no makes the second run return early from this function; without it each run
    // would start another.
    std::vector<std::string> argv = {script, "run", "dhcp-open", "--", "env", "QARVEL_LAB_OWN=no"};
    argv.insert(argv.end(), words.begin(), words.end());
    // The pointers refer into the strings of argv, so they are taken only once that vector is
    // complete.
    std::vector<char*> pointers;
    for (auto& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // A successful execv discards whatever stdio still has buffered.
    std::fflush(nullptr);
    execv(script, pointers.data());
    std::fprintf(stderr, "*** could not make a lab of its own for this test (%s)\n", script);
    std::exit(3);
}

}  // namespace

std::string LabNetworkManagerProfiles() {
    return LabFolder() + "/nm/etc/system-connections";
}

void RequireLab() {
    // Listing the tests sends nothing: CTest asks for the list wherever it runs, in a lab or not.
    for (const std::string& word : OwnCommandLine())
        if (word.rfind("--gtest_list_tests", 0) == 0) return;
    MoveIntoOwnLab();
    const char* lab = std::getenv("QARVEL_LAB");
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::vector<AdapterEntry> adapters;
    const bool listed = ListAdapters(adapters);
    // A failed listing counts as being outside the lab.
    const bool onlyPc0 = listed && adapters.size() == 1 && adapters[0].name == "pc0";
    const bool ownBus = lab && bus && LabBusAddress() == bus;
    if (!lab || !onlyPc0 || !ownBus) {
        std::fprintf(
            stderr,
            "\n*** This test sends broadcasts and pings and may run nmcli: it runs only\n"
            "*** inside the lab. Run it through scripts/test or scripts/lab run -- <test>.\n"
            "*** (QARVEL_LAB=%s, interfaces other than pc0 present: %s,\n"
            "*** DBUS_SYSTEM_BUS_ADDRESS=%s, the lab's own: %s)\n\n",
            lab ? lab : "unset", onlyPc0 ? "no" : "yes", bus ? bus : "unset",
            ownBus ? "yes" : "no");
        std::exit(3);
    }
}

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
    // Keep the test's own output readable: the program's chatter goes nowhere, or to the
    // caller.
    using Sink = ChildSpec::Sink;
    ChildProcess child({.argv = argv, .out = output ? Sink::Pipe : Sink::Null});
    // The pipe is read to its end before the wait; a program blocked on a full pipe would
    // otherwise not finish.
    if (output) *output = child.Read();
    return child.Wait();
}

bool UseScenario(const std::string& name) {
    const char* script = std::getenv("QARVEL_LAB_SCRIPT");
    const char* lab = std::getenv("QARVEL_LAB");
    if (!script || !lab) return false;
    return RunProgram({script, "scenario", lab, name}) == 0;
}

bool SetRouter(const std::string& assignment) {
    const char* script = std::getenv("QARVEL_LAB_SCRIPT");
    const char* lab = std::getenv("QARVEL_LAB");
    if (!script || !lab) return false;
    return RunProgram({script, "router-set", lab, assignment}) == 0;
}

bool BecomeNobody() {
    constexpr uid_t kNobody = 65534;
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. Setting the real, effective and saved ids together leaves no way back.
    return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
           setresuid(kNobody, kNobody, kNobody) == 0;
}

std::string LabLog() {
    std::ifstream in(LabFolder() + "/requests.log");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

long InetEchoRequests() {
    // The Internet's dnsmasq lives in its namespace: its /proc entry shows that network.
    std::ifstream pidFile(LabFolder() + "/dnsmasq.pid");
    long pid = 0;
    if (!(pidFile >> pid) || pid <= 0) return -1;
    std::ifstream snmp("/proc/" + std::to_string(pid) + "/net/snmp");
    std::vector<std::string> icmp;  // the names line, then the values line
    // The space after the colon keeps the "IcmpMsg:" lines out.
    for (std::string line; std::getline(snmp, line);)
        if (line.rfind("Icmp: ", 0) == 0) icmp.push_back(line);
    if (icmp.size() < 2) return -1;
    // Names and values are read in step, and the leading "Icmp:" words pair up with each other.
    // With names "Icmp: InMsgs InErrors InEchos" and values "Icmp: 7 0 3" the result is 3.
    std::istringstream names(icmp[0]), values(icmp[1]);
    for (std::string name, value; names >> name && values >> value;)
        if (name == "InEchos") return std::stol(value);
    return -1;
}

std::vector<std::string> LabRequestTargets() {
    std::vector<std::string> lines;
    std::istringstream in(LabLog());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return RequestTargetsOf(lines);
}

}  // namespace qarvel::test
