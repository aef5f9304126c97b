#pragma once

class QNetworkAccessManager;

namespace kelvora {

// The one QNetworkAccessManager of the process, owned by the application
// object (a reply resumes its coroutine inside its own signal, so managers
// must never come and go around running calls).
QNetworkAccessManager &networkAccessManager();

} // namespace kelvora
