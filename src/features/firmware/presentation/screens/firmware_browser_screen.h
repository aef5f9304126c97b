#pragma once

#include <memory>

#include <QPointer>

#include "core/presentation/base/base_secondary_screen.h"
#include "features/firmware/bloc/firmware_cubit.h"
#include "features/firmware/firmware_flow.h"

namespace kelvora {

class AppRouter;
class LumivaneFirmwareStatusCard;
class FileSystemList;
class RetryError;

// What the root list and the folder lists share: one level of the firmware
// tree from the screen's own cubit, the press rule of its entries, and a new
// fetch of the level and of the board's firmware name when the user comes
// back from a download or an upload.
class FirmwareBrowserScreen : public BaseSecondaryScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirmwareBrowserScreen)
public:
    ~FirmwareBrowserScreen() override;

    FirmwareCubit *cubit() const { return m_cubit; }
    FirmwareOrchestratorBloc *orchestrator() const { return m_flow->orchestrator(); }
    const QString &folder() const { return m_folder; }
    bool refreshPending() const { return m_refresh; }
    FileSystemList *fileSystemList() const { return m_list; }
    LumivaneFirmwareStatusCard *statusCard() const { return m_card; }
    RetryError *retryError() const { return m_retry; }

    void press(const FileSystemEntry &entry);

protected:
    FirmwareBrowserScreen(BaseHeading *heading, std::shared_ptr<FirmwareFlow> flow, QString folder,
                          bool showsStatusCard, QWidget *parent = nullptr);

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    virtual void retranslate() = 0;

private:
    void render();
    void comeBack();

    std::shared_ptr<FirmwareFlow> m_flow;
    FirmwareCubit *m_cubit;
    QString m_folder;
    bool m_showsStatusCard;
    bool m_refresh = false;
    QPointer<AppRouter> m_router;
    QWidget *m_content = nullptr;
    FileSystemList *m_list = nullptr;
    LumivaneFirmwareStatusCard *m_card = nullptr;
    RetryError *m_retry = nullptr;
    // What the body was last built from: progress of an upload underneath
    // changes nothing here.
    QString m_shown;
    FirmwareState m_shownLevel;
};

} // namespace kelvora
