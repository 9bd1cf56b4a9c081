#pragma once

#include <string>

#include "model/edit_command.h"
#include "model/stylesheet_settings.h"

namespace tl {

// Stylesheet Options confirmed: every choice of the dialog as one step.
class StylesheetSettingsEdit : public EditCommand {
public:
    StylesheetSettingsEdit(StylesheetSettings before, StylesheetSettings after)
        : before_(std::move(before)), after_(std::move(after)) {}
    void Apply(SheetDocument& document) override;
    void Revert(SheetDocument& document) override;
    std::string Name() const override { return "Stylesheet Options"; }

private:
    StylesheetSettings before_, after_;
};

}  // namespace tl
