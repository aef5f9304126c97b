#pragma once

#include "core/presentation/bloc/edit/edit_event.h"
#include "core/presentation/bloc/edit/edit_state.h"
#include "core/presentation/bloc/state_holder.h"

namespace kelvora {

// Runs the save action a screen hands over.
class EditBloc final : public Bloc<EditState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditBloc)
public:
    explicit EditBloc(QObject *parent = nullptr);

    void add(EditSubmitted event);

private:
    QCoro::Task<> onSubmitted(std::function<QCoro::Task<>()> action);
};

} // namespace kelvora
