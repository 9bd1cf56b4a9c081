/*
 * Shows clashing selectors on a list whose row i stands for sprite i of the document. The groups
 * are found once and turned into a table from sprite to group, then each row has its font, colour
 * and tooltip set or reset, so a repeated call leaves no stale marks.
 */
#include "gui/class_clash_marks.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QListWidget>
#include <vector>

#include "generate/class_clashes.h"
#include "generate/stylesheet.h"
#include "model/sheet_document.h"

namespace tl {
namespace {

QString ClashTip(const SheetDocument& document, const std::vector<int>& group, int row, bool stateRules) {
    QString others;
    for (const int index : group) {
        if (index == row) continue;
        if (!others.isEmpty()) others += QStringLiteral(", ");
        // The number goes in before the name, so a "%1" inside a sprite name is not taken for a
        // marker. Row 0 of the group {0, 2} lists sprite 3, as numbers shown start at 1.
        others += QStringLiteral("%1 \"%2\"")
                      .arg(index + 1)
                      .arg(QString::fromStdString(document.Sprite(index).Name));
    }
    const QString selector = QString::fromStdString(SpriteSelector(document, row, stateRules));
    const QString outcome = row == group.back()
                                ? QStringLiteral("this sprite's rule wins and hides the others.")
                                : QStringLiteral("a later rule hides this sprite in the stylesheet.");
    return QStringLiteral("Same selector %1 as sprite %2: %3").arg(selector, others, outcome);
}

}  // namespace

void MarkClassClashes(QListWidget& list, const SheetDocument& document) {
    const bool stateRules = document.Stylesheet().stateRules;
    std::vector<const std::vector<int>*> groupOf(static_cast<std::size_t>(document.SpriteCount()), nullptr);
    const std::vector<std::vector<int>> groups = FindClassClashes(document, stateRules);
    for (const std::vector<int>& group : groups) {
        // These pointers lead into groups, which has to stay unchanged until the rows are done.
        for (const int index : group) groupOf[static_cast<std::size_t>(index)] = &group;
    }
    // Both limits are needed if the lengths differ: groupOf has one entry per sprite, and item()
    // is null past the last row.
    for (int row = 0; row < list.count() && row < document.SpriteCount(); ++row) {
        QListWidgetItem* item = list.item(row);
        const std::vector<int>* group = groupOf[static_cast<std::size_t>(row)];
        QFont font = item->font();
        font.setStrikeOut(group && row != group->back());
        item->setFont(font);
        if (group) {
            item->setForeground(QBrush(QColor(190, 0, 0)));
            item->setToolTip(ClashTip(document, *group, row, stateRules));
        } else {
            // An empty variant removes the row's own colour, so the list's palette applies again.
            item->setData(Qt::ForegroundRole, QVariant());
            item->setToolTip(QString());
        }
    }
}

}  // namespace tl
