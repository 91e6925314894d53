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
    text += "\n[Service]\n";
    text += "Type=simple\n";
    text += "ExecStart=" + escapeCommandLine(record.binaryPathName) + "\n";
    text += "KillSignal=SIGTERM\n";
    // A crash leaves a memory image beside its text dump: services start
    // with a core size limit of 0 unless the unit lifts it.
    text += "LimitCORE=infinity\n";
    if (record.autoStart)
        text += "\n[Install]\nWantedBy=multi-user.target\n";
    return text;
}
