/*
 * Exports the two C entry points of the build run as BuildVariant::previous; each passes its
 * arguments unchanged to the shared start and hand-over bodies.
 */
#include "app/abi/kelvora_app_abi.h"
#include "app/app_entry.h"

extern "C" __attribute__((visibility("default"))) int kelvora_app_start(const KelvoraHost *host, int argc,
                                                                        const char *const *argv)
{
    return kelvora::startApplication(kelvora::BuildVariant::previous, host, argc, argv);
}

extern "C" __attribute__((visibility("default"))) void kelvora_app_receive_arguments(int argc, const char *const *argv)
{
    kelvora::receiveArguments(argc, argv);
}
