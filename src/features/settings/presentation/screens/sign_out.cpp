#include "features/settings/presentation/screens/sign_out.h"

#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/error_utils.h"
#include "services/auth_service.h"

namespace kelvora {

QCoro::Task<> signOut(QPointer<QWidget> context, std::shared_ptr<AuthService> auth)
{
    // Taken now: the screen may be gone when the logout ends.
    QPointer<AppRouter> router = context ? AppRouter::of(context) : nullptr;
    bool failed = false;
    auto call =
        ErrorUtils::runWithErrorHandling(auth->logout(), [&failed](const CustomException &failure, const ApiError *) {
            failed = true;
            showFailureToast(failure, true);
        });
    co_await std::move(call);
    // Screens left open above the first route passed the guard while signed
    // in; nothing would take them away.
    if (!failed && router) {
        router->dropHeldNavigation();
        router->replaceAll({SyncRoute()});
    }
}

} // namespace kelvora
