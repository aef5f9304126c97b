#pragma once

#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"
#include "models/entities/control_board_model_settings.h"

namespace kelvora {

class CustomSlider;
class CustomTextField;
class FormState;

// One numeric parameter: typed or slid between its bounds, written on the
// bank the summary chose, with the whole block sent. It shows the value the
// document holds, also when another screen changed it, unless it holds an
// edit not written yet.
class ControlBoardsConfigurationParamsEditScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationParamsEditScreen)
public:
    ControlBoardsConfigurationParamsEditScreen(std::shared_ptr<BoardConfigurationFlow> flow,
                                               ControlBoardParameter param, QWidget *parent = nullptr);

    CustomTextField *field() const { return m_field; }
    CustomSlider *slider() const { return m_slider; }
    // The last value the field or the slider gave that passed the checks.
    QString currentValue() const { return m_current; }

protected:
    bool hasChanges() const override;
    bool canWrite() const override;
    bool writeToCodec() override;
    void acceptWritten() override;
    void render() override;

private:
    void typed(const QString &text);
    void slid(int value);
    std::optional<int> read(bool announce) const;

    ControlBoardParameter m_param;
    std::optional<int> m_initial;
    QString m_current;
    CustomTextField *m_field;
    CustomSlider *m_slider;
    FormState *m_form;
};

} // namespace kelvora
