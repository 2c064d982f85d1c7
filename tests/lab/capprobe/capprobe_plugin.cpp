// A plugin as any local user could hand the wizard (QT_PLUGIN_PATH with QT_QPA_PLATFORM, or
// -platformpluginpath with -platform): on loading it prints what the process it landed in
// may do, its permitted and effective capabilities and whether it can open a packet socket
// to capture the machine's traffic. It is no working platform; the program stops after it.

#include <linux/if_ether.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

std::string StatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name + ":\t", 0) == 0) return line.substr(name.size() + 2);
    return "?";
}

__attribute__((constructor)) void ReportWhatThisProcessMayDo() {
    const int packet = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    const bool opened = packet >= 0;
    if (opened) close(packet);
    std::printf("capprobe: CapPrm=%s CapEff=%s packet=%s\n", StatusField("CapPrm").c_str(),
                StatusField("CapEff").c_str(), opened ? "opened" : "refused");
    std::fflush(stdout);
}

}  // namespace

class CapProbePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "capprobe.json")
};

#include "capprobe_plugin.moc"
