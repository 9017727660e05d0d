// kestrix-cli decrypt FILE --type N: decrypts an exported device file like the file decryption
// dialog. The password comes from standard input (never from the command line, where other users
// of the machine can read it).
#include "CliCommand.h"
#include "CliSecretInput.h"
#include "base/TerminalText.h"
#include "configfile/ConfigFileDecryption.h"

namespace {

// This exit code is kept apart from the generic failure code, so a script can tell a wrong
// password from other errors and ask again.
constexpr int kExitWrongPassword = 3;

void printUsage(QTextStream& stream)
{
    stream << "Usage: kestrix-cli decrypt FILE --type N\n"
              "  N: 0 IP camera configuration file (asks for its password on standard input)\n"
              "     1 IP camera diagnose information\n"
              "     2 NVR configuration archive (unpacked into the folder \"mnt\" beside FILE)\n"
              "     3 NVR diagnose information\n"
              "Prints the path of the file or folder written. Exit codes: 0 done, 1 failed,\n"
              "2 wrong usage, 3 wrong password.\n";
}

int runDecrypt(const QStringList& args, CliContext& context)
{
    QString path;
    int type = -1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(context.out);
            return CliOk;
        }
        // "--type" as the last word does not match here; since it starts with '-', it falls to the
        // unexpected-argument branch.
        if (arg == QLatin1String("--type") && i + 1 < args.size()) {
            bool ok = false;
            type = args.at(++i).toInt(&ok);
            // A non-number (e.g. "--type x") and any value outside [0, kConfigFileTypeCount) are
            // refused. A repeated --type keeps the last value.
            if (!ok || type < 0 || type >= kConfigFileTypeCount) {
                context.err << "kestrix-cli decrypt: --type takes 0, 1, 2 or 3\n";
                return CliUsage;
            }
        } else if (!arg.startsWith(QLatin1Char('-')) && path.isEmpty()) {
            path = arg;
        } else {
            context.err << "kestrix-cli decrypt: unexpected argument '" << arg << "'\n";
            printUsage(context.err);
            return CliUsage;
        }
    }
    // Both the file and the type are required, e.g. "decrypt a.bin" without --type prints the
    // usage and returns CliUsage.
    if (path.isEmpty() || type < 0) {
        printUsage(context.err);
        return CliUsage;
    }

    const auto fileType = static_cast<ConfigFileType>(type);
    QByteArray password;
    // Only types that need a password read standard input; the others pass an empty array.
    if (typeNeedsPassword(fileType)) {
        const std::optional<QByteArray> typed = CliSecretInput::readLine(context.err, "Password: ");
        if (!typed)
            return cliStop(context, CliFailed, QString::fromLatin1(CliSecretInput::kNulRefused));
        password = *typed;
        // An empty line, or end of input with nothing typed, is refused before any decryption is
        // tried.
        if (password.isEmpty()) {
            context.err << "kestrix-cli decrypt: the password can not be empty\n";
            return CliFailed;
        }
    }

    const DecryptResult result = decryptConfigFile(fileType, path, password, DecryptSettings::load());
    // Entry names come from the archive itself, so they go through TerminalText::printable before
    // being shown.
    for (const QString& refused : result.refusedEntries)
        context.err << "kestrix-cli decrypt: skipped unsafe archive entry '"
                    << TerminalText::printable(refused) << "'\n";
    if (!result.refusedEntries.isEmpty())
        context.err << "kestrix-cli decrypt: " << result.refusedEntries.size()
                    << " unsafe archive entries skipped\n";
    // On success only the output path goes to standard output, so a script can capture it;
    // everything else goes to standard error.
    if (result.code == DecryptOk) {
        context.out << result.outputPath << '\n';
        return CliOk;
    }
    if (result.code == DecryptWrongPassword) {
        context.err << "kestrix-cli decrypt: incorrect password\n";
        return kExitWrongPassword;
    }
    context.err << "kestrix-cli decrypt: " << result.error << '\n';
    return CliFailed;
}

// Registered at static initialisation; the object sits in an anonymous namespace and is reached
// only through the registry.
const CliCommandRegistration registration{"decrypt", "decrypt an exported device configuration file",
                                          &runDecrypt};

} // namespace
