#include "platform/os/SystemdUnit.h"

namespace {

// systemd expands "%" specifiers and "$" variables and reads backslash
// escapes in command lines; the command line is taken literally.
std::string escapeCommandLine(const std::string& commandLine)
{
    std::string escaped;
    for (char c : commandLine) {
        if (c == '%')
            escaped += "%%";
        else if (c == '$')
            escaped += "$$";
        else if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

std::string escapeSpecifiers(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '%')
            escaped += '%';
    }
    return escaped;
}

} // namespace

std::string systemdUnitText(const ServiceRecord& record)
{
    std::string text;
    text += "[Unit]\n";
    text += "Description=" + escapeSpecifiers(record.description + " (" + record.displayName + ")") + "\n";
    // Agents and a remote repository are reached over the network. The order
    // after the local database services holds only when one of them is
    // started too: none of them is pulled in or required.
    text += "Wants=network-online.target\n";
    text += "After=network-online.target mariadb.service\n";
    // A start that fails at once (a bad configuration) is retried five times at most.
    text += "StartLimitIntervalSec=120\n";
    text += "StartLimitBurst=5\n";
    text += "\n[Service]\n";
    text += "Type=simple\n";
    // A crash or a failed start is retried after a pause.
    text += "Restart=on-failure\n";
    text += "RestartSec=5\n";
    text += "ExecStart=" + escapeCommandLine(record.binaryPathName) + "\n";
    text += "KillSignal=SIGTERM\n";
    // A crash leaves a memory image beside its text dump: services start
    // with a core size limit of 0 unless the unit lifts it.
    text += "LimitCORE=infinity\n";
    if (record.autoStart)
        text += "\n[Install]\nWantedBy=multi-user.target\n";
    return text;
}
