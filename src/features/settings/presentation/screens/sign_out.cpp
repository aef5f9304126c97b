#include "features/settings/presentation/screens/sign_out.h"

#include "core/presentation/widgets/failure_toast.h"
#include "core/routing/app_router.h"
#include "core/utils/error_utils.h"

namespace kelvora {

QCoro::Task<> signOut(QPointer<QWidget> context, std::function<QCoro::Task<>()> logout)
{
    // Taken now: the screen may be gone when the logout ends.
    QPointer<AppRouter> router = context ? AppRouter::of(context) : nullptr;
    bool failed = false;
    co_await ErrorUtils::runWithErrorHandling(logout(), [&failed](const CustomException &failure, const ApiError *) {
        failed = true;
        showFailureToast(failure, true);
    });
    // The open screens passed the guard while signed in and nothing would
    // take them away: the stack starts again where the guard sends a user
    // without a login and without a first-launch mark (both erased now).
    if (!failed && router) {
        router->dropHeldNavigation();
        router->replaceAll({WelcomeRoute()});
    }
}

} // namespace kelvora
