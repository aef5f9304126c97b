#pragma once
/* The one C interface between the host executable and an application library.
   Plain C so that no C++ exception or ABI detail crosses it. */

#ifdef __cplusplus
extern "C" {
#endif

#define KELVORA_APP_INTERFACE_VERSION 1
#define KELVORA_APP_ENTRY_SYMBOL "kelvora_app_start"

/* Method calls from the application to the host, such as the window-size
   channel; arguments are a UTF-8 JSON text. */
typedef void (*KelvoraInvokeMethod)(void *context, const char *channel, const char *method, const char *argumentsJson);
/* Hands the application's root view (a QWidget*) to the host window. */
typedef void (*KelvoraSetRootView)(void *context, void *rootWidget);
/* The root view's boolean property that turns true once it shows a screen
   with content (a first screen, or the page of a failed start). */
#define KELVORA_CONTENT_SHOWN_PROPERTY "kelvoraContentShown"

typedef struct KelvoraHost {
    int interfaceVersion;
    void *context;
    const char *assetsPath; /* UTF-8, absolute */
    KelvoraInvokeMethod invokeMethod;
    KelvoraSetRootView setRootView;
} KelvoraHost;

enum KelvoraStartResult {
    KELVORA_START_OK = 0,
    KELVORA_START_FAILED = 1,
    KELVORA_START_BAD_INTERFACE = 2,
};

/* Starts the application on the running QApplication; start-up continues
   asynchronously on the event loop that the host runs afterwards. A failure
   after this returns is printed and shown in the window, and the event loop
   ends with a non-zero code when the window is closed. */
typedef int (*KelvoraAppStart)(const KelvoraHost *host, int argc, const char *const *argv);

/* Hands the arguments of a later start, which ended after handing them over,
   to the running application; links of its scheme among them reach its
   deep-link source. Called on the thread that runs the event loop. */
#define KELVORA_APP_ARGUMENTS_SYMBOL "kelvora_app_receive_arguments"
typedef void (*KelvoraAppReceiveArguments)(int argc, const char *const *argv);

#ifdef __cplusplus
}
#endif
