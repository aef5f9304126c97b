/*
 * Collects the arguments after the program name, keeping an argument's bytes unchanged when they
 * decode as UTF-8 and putting an empty string in its place otherwise.
 */
#include "command_line.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace kelvora::host {

std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        // A fresh stateless decoder for each argument keeps one argument's error from carrying
        // into the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QByteArrayView bytes(argv[i]);
        const QString decoded = decoder.decode(bytes); // decodes only when converted
        arguments.push_back(decoder.hasError() ? std::string() : std::string(bytes.data(), bytes.size()));
    }
    return arguments;
}

} // namespace kelvora::host
