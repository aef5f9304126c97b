#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "core/di/service_locator.h"
#include "models/api/dto/user_api_dto.h"
#include "services/app_service.h"
#include "services/user_service.h"
#include "support/cloud_double.h"
#include "support/run_task.h"

namespace kelvora::test {

// The cloud's current user, stored here as a pull would; signed in here too
// unless told otherwise.
inline void seedCurrentUser(CloudDouble &cloud, const QJsonObject &user, bool signIn = true)
{
    cloud.state().seed(QJsonObject{{"users", QJsonArray{user}}, {"currentUser", user.value("documentId")}});
    runTask(serviceLocator().get<UserService>().pullOne(UserApiDTO::fromJson(user)));
    if (signIn)
        runTask(serviceLocator().get<AppService>().setCurrentUserEmail(user.value("email").toString()));
}

} // namespace kelvora::test
