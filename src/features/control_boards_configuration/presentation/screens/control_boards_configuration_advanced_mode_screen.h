#pragma once

#include <optional>

#include "core/enums/data_type.h"
#include "features/control_boards_configuration/presentation/screens/board_editor_screen.h"

namespace kelvora {

class AdvancedModeCubit;
class CustomDropdownField;
class CustomTextField;
class FormState;

// Any byte or word of the block by its index, read and written past the
// model's editors. The access code was asked for before it opened.
class ControlBoardsConfigurationAdvancedModeScreen final : public BoardEditorScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ControlBoardsConfigurationAdvancedModeScreen)
public:
    // Takes the cubit.
    ControlBoardsConfigurationAdvancedModeScreen(std::shared_ptr<BoardConfigurationFlow> flow, AdvancedModeCubit *cubit,
                                                 QWidget *parent = nullptr);

    AdvancedModeCubit *cubit() const { return m_cubit; }
    CustomDropdownField *dataTypeField() const { return m_dataType; }
    CustomTextField *indexField() const { return m_index; }
    CustomTextField *valueField() const { return m_value; }

protected:
    // Nothing to confirm on leaving: what was written stays in the document.
    bool hasChanges() const override { return false; }
    bool canWrite() const override;
    bool writeToCodec() override;
    void acceptWritten() override;

private:
    void chooseType(const QVariant &value);
    void indexEdited(const QString &text);

    AdvancedModeCubit *m_cubit;
    std::optional<DataType> m_type;
    CustomDropdownField *m_dataType;
    CustomTextField *m_index;
    CustomTextField *m_value;
    FormState *m_form;
};

} // namespace kelvora
