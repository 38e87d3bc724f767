#include <signal.h>

#include <iostream>
#include <memory>

#include <QCoreApplication>

#include "cli/camera_command.h"
#include "cli/journal_command.h"
#include "cli/plan_command.h"
#include "cli/report_command.h"
#include "cli/search_command.h"
#include "cli/set_ip_command.h"
#include "cli/update_command.h"
#include "cli/watch_command.h"
#include "net/descriptor_limit.h"

namespace {

constexpr const char* kUsage =
    "usage: velmora-cli COMMAND [options]\n"
    "commands:\n"
    "  search          find the cameras and list them (--help for its options)\n"
    "  update          upload a firmware file to cameras named by MAC (--help for its options)\n"
    "  set-ip          give cameras named by MAC new addresses and check them\n"
    "  dhcp on|off     switch the DHCP client of cameras named by MAC\n"
    "  auto-ip on|off  switch the automatic address of cameras named by MAC\n"
    "  reboot          reboot cameras named by MAC\n"
    "  factory-reset   reset cameras named by MAC to their factory settings\n"
    "  plan export|check|apply  export the cameras as a plan, check a plan, apply it\n"
    "  journal         print the journal of requests that changed cameras\n"
    "  report          write a handover report of the cameras (PDF or HTML)\n"
    "  watch           search until stopped; print cameras that appear, change and leave\n"
    "Each command's --help lists its options. Every command but search checks what it\n"
    "asked for with a search afterwards.\n"
    "Exit status: 0 every camera done and verified; 1 a check refused the command\n"
    "(nothing sent), or a camera is not verified, failed or not back; 2 bad usage or\n"
    "input, or the sockets could not start (nothing sent). SIGINT, SIGTERM or SIGHUP\n"
    "stops a command cleanly: it prints its document and exits 130, 143 or 129. A closed\n"
    "stdout ends the document, not the command: the journal is still written and the\n"
    "exit status is the command's own.\n"
    "velmora-cli --version prints the version.\n";

int Dispatch(const QString& command, const QStringList& arguments) {
    if (command == QStringLiteral("search")) {
        return velmora::cli::RunSearchCommand(arguments);
    }
    if (command == QStringLiteral("update")) {
        return velmora::cli::RunUpdateCommand(arguments);
    }
    if (command == QStringLiteral("set-ip")) {
        return velmora::cli::RunSetIpCommand(arguments);
    }
    if (command == QStringLiteral("dhcp")) {
        return velmora::cli::RunDhcpCommand(arguments);
    }
    if (command == QStringLiteral("auto-ip")) {
        return velmora::cli::RunAutoIpCommand(arguments);
    }
    if (command == QStringLiteral("reboot")) {
        return velmora::cli::RunRebootCommand(arguments);
    }
    if (command == QStringLiteral("factory-reset")) {
        return velmora::cli::RunFactoryResetCommand(arguments);
    }
    if (command == QStringLiteral("plan")) {
        return velmora::cli::RunPlanCommand(arguments);
    }
    if (command == QStringLiteral("journal")) {
        return velmora::cli::RunJournalCommand(arguments);
    }
    if (command == QStringLiteral("report")) {
        return velmora::cli::RunReportCommand(arguments);
    }
    if (command == QStringLiteral("watch")) {
        return velmora::cli::RunWatchCommand(arguments);
    }
    if (command == QStringLiteral("--help") || command == QStringLiteral("-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (command == QStringLiteral("--version")) {
        std::cout << "velmora-cli " << VELMORA_VERSION_TEXT << '\n';
        return 0;
    }
    std::cerr << "velmora-cli: unknown command '" << command.toStdString() << "'\n" << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = velmora::cli::MakeApplication(argc, argv);
    // A rollout to a whole site holds a connection per camera at once.
    velmora::RaiseDescriptorLimit();
    // A reader that goes away must not end a command before it journaled every
    // outcome: a write to a closed stdout fails instead (EPIPE), and the stream
    // then takes nothing more.
    ::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::cerr << kUsage;
        return 2;
    }
    const QString command = arguments.takeAt(1);
    const int exit = Dispatch(command, arguments);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "velmora-cli: stdout was closed; the document is not whole\n";
    }
    return exit;
}
