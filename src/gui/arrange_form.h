#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "model/pack_options.h"
#include "model/packer.h"
#include "model/sheet_document.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;
class QTimer;

namespace tl {

// The "Arrange Sprites" dialog: layout, order and sheet options, with a preview of the sheet
// size and fill they give. It only chooses; the editor applies Options() as one step. Created
// once and kept, so the choices stay between openings.
class TArrangeBox : public QDialog {
    Q_OBJECT

public:
    explicit TArrangeBox(QWidget* parent = nullptr);

    // Takes the sprites to arrange (sizes, pins, pictures) and shows their preview.
    void Prepare(const SheetDocument& document);
    PackOptions Options() const;
    // The packing the preview shows, or nothing when the set cannot fit with these options.
    const std::optional<PackResult>& Preview() const { return preview_; }
    // Computes the preview now instead of after the pause that follows a change.
    void UpdatePreview();

    QComboBox* LayoutBox;
    QComboBox* OrderBox;
    QSpinBox* MaxSide;
    QCheckBox* PowerOfTwo;
    QCheckBox* Square;
    QCheckBox* ShareIdentical;
    QLabel* PreviewLabel;
    QDialogButtonBox* Buttons;

private:
    void optionsChanged();

    // The sprites as the packer sees them, with and without picture identity (which costs a
    // comparison of every picture, so it is found once per opening).
    PackInput input_, sharedInput_;
    std::optional<PackResult> preview_;
    QTimer* previewTimer_;
};

}  // namespace tl
